// The brick's string table, added to the process's resource chain as the
// library is loaded (and never taken out: the host does not unload bricks).
#include "platform/resource_chain.h"
#include "plugin/brick_strings.h"

namespace plugin {
namespace {

// The table is registered under this language identifier.
constexpr int kUsEnglish = 1033;

// Each entry pairs an identifier from brick_strings.h with its text; the segments pass these
// identifiers to error_.set, as isValid does with kStringNoDeviceFound.
constexpr platform::StringResource kBrickStrings[] = {
    {kStringNoDeviceFound, "No Tavrix Analog Device Found"},
    {kStringNoVariable, "Can not find a variable"},
    {kStringNoPowerSupplyOfClass, "Can not find power supply"},
    {kStringCycleTimeLength, "TavrixAnalogCycleTime function must have a double for its length argument"},
    {kStringGlobalConfigurationFilter,
     "TavrixAnalogGlobalConfiguration function must have an integer for its filter argument"},
    {kStringGlobalConfigurationDoubles,
     "TavrixAnalogGlobalConfiguration function must have a double for its length and full-scale velocity "
     "arguments"},
    {kStringGlobalConfigurationOutput,
     "TavrixAnalogGlobalConfiguration function must have a string for its output argument"},
    {kStringNoPathAccess, "Can not access path"},
    {kStringOutputConfigurationChannel,
     "TavrixAnalogOutputConfiguration function must have an integer for its output channel argument"},
    {kStringOutputConfigurationOutput,
     "TavrixAnalogOutputConfiguration function must have a string for its output argument"},
    {kStringErrorOutputDoubles, "TavrixAnalogErrorOutput function must have doubles for all its arguments"},
    {kStringDacOffsetDoubles, "TavrixAnalogDACOffset function must have doubles for all its arguments"},
    {kStringDacGainDoubles, "TavrixAnalogDACGain function must have doubles for all its arguments"},
    {kStringOutputScalingDoubles, "TavrixAnalogOutputScaling function must have doubles for all its arguments"},
    {kStringVelocityFlagInteger, "Tavrix Analog functions must have integers for their velocity flag arguments"},
    {kStringOutputConfigurationVelocity,
     "TavrixAnalogOutputConfiguration function must have a double for its full-scale velocity argument"},
    {kStringNoPowerSupplyFound, "No power supply device found"},
};

// A namespace-scope table, so its address stays valid for the whole time the chain refers to it.
const platform::StringTable kBrickTable{kUsEnglish, kBrickStrings};

// The constructor of the static object below runs while the library loads, so the table is in the
// chain before any segment reports an error.
struct AttachBrickStrings {
    AttachBrickStrings() { platform::addStringTable(&kBrickTable, brickModule()); }
};
const AttachBrickStrings attached;

}  // namespace

// The module is found from the table's own address, so it names this library rather than the host
// executable; segments hand it to error_.set as their resource module.
platform::ModuleHandle brickModule() { return platform::moduleOfAddress(&kBrickTable); }

}  // namespace plugin
