// EnumBrickDescriptors: what the brick offers the host, one descriptor per
// class, in the order the host lists them.
#include "basekit/brick_descriptor.h"
#include "plugin/brick_entry_points.h"
#include "plugin/brick_strings.h"

namespace {

// One row per offered class, carrying only the fields that makeDescriptor passes on.
struct DescriptorRow {
    int kind;
    const char* className;
    const char* displayName;  // for a function: the prototype shown to the user
    const char* viewClassName;
    const char* kindText1;    // devices: system list; functions: group; command: menu placement
    const char* kindText2;    // devices: device code; functions: name in formulas; command: menu name
};

// Both device rows list this same text as their system list.
constexpr const char* kSystemLists = "_SYSTEM,_SYSTEMDEMO";
constexpr const char* kFunctionGroup = "Tavrix Analog";

// Fourteen rows: two devices, four test segments, seven functions and one command. Functions have
// no view class and segments no kind texts. Row order is the order the host lists them in.
constexpr DescriptorRow kDescriptorRows[] = {
    {BrickDescriptor::kDevice, "TavrixAnalogSerialDevice", "Tavrix Analog Serial Device",
     "GenericSerialDeviceDialog", kSystemLists, "2"},
    {BrickDescriptor::kDevice, "TavrixAnalogProxyDevice", "Tavrix Analog Proxy Device",
     "TavrixAnalogProxyDeviceDialog", kSystemLists, "26"},
    {BrickDescriptor::kTestSegment, "TavrixAnalogBringOnlineTestSegment", "Tavrix Analog Bring Online",
     "TavrixAnalogBringOnlineTestSegmentDialog", nullptr, nullptr},
    {BrickDescriptor::kTestSegment, "TavrixAnalogCommunicationTestSegment", "Tavrix Analog Communication",
     "TavrixAnalogCommunicationTestSegmentDialog", nullptr, nullptr},
    {BrickDescriptor::kTestSegment, "TavrixAnalogBackupSettingsTestSegment", "Tavrix Analog Backup Settings",
     "TavrixAnalogBackupSettingsTestSegmentDialog", nullptr, nullptr},
    {BrickDescriptor::kTestSegment, "TavrixAnalogDownloadFirmwareTestSegment", "Tavrix Analog Download Firmware",
     "TavrixAnalogDownloadFirmwareTestSegmentDialog", nullptr, nullptr},
    {BrickDescriptor::kFunction, "TavrixAnalogCycleTimeFunction", "TavrixAnalogCycleTime(Length)", nullptr,
     kFunctionGroup, "TavrixAnalogCycleTime"},
    {BrickDescriptor::kFunction, "TavrixAnalogGlobalConfigurationFunction",
     "TavrixAnalogGlobalConfiguration(Filter,Length,Output Desc,Full-Scale Velocity)", nullptr, kFunctionGroup,
     "TavrixAnalogGlobalConfiguration"},
    {BrickDescriptor::kFunction, "TavrixAnalogOutputConfigurationFunction",
     "TavrixAnalogOutputConfiguration(Channel,Output Desc,[FS Velocity])", nullptr, kFunctionGroup,
     "TavrixAnalogOutputConfiguration"},
    {BrickDescriptor::kFunction, "TavrixAnalogErrorOutputFunction",
     "TavrixAnalogErrorOutput(Output At Max,Output At Min,Output)", nullptr, kFunctionGroup,
     "TavrixAnalogErrorOutput"},
    {BrickDescriptor::kFunction, "TavrixAnalogDACOffsetFunction",
     "TavrixAnalogDACOffset(Output At Max,Output At Min,Start Output)", nullptr, kFunctionGroup,
     "TavrixAnalogDACOffset"},
    {BrickDescriptor::kFunction, "TavrixAnalogDACGainFunction",
     "TavrixAnalogDACGain(Output At Max,Output At Min,Start Output,End Output)", nullptr, kFunctionGroup,
     "TavrixAnalogDACGain"},
    {BrickDescriptor::kFunction, "TavrixAnalogOutputScalingFunction",
     "TavrixAnalogOutputScaling(Start Pos,End Pos,[Velocity Flag])", nullptr, kFunctionGroup,
     "TavrixAnalogOutputScaling"},
    {BrickDescriptor::kCommand, "TavrixAnalogSetupCommand", "Configure Tavrix Analog Device", nullptr,
     "2,28762,5", "Tools"},
};

// Every constructor argument not taken from the row is null or zero; kBrickFileName names this
// library as the file holding the classes.
BrickDescriptor* makeDescriptor(const DescriptorRow& row) {
    // Text 3, text 8, the three numbers and the last text are never used.
    return new BrickDescriptor(row.kind, row.className, row.displayName, nullptr, row.viewClassName,
                               plugin::kBrickFileName, row.kindText1, row.kindText2, nullptr, 0, 0, 0, nullptr);
}

}  // namespace

// The exported entry the host calls. Each call builds a new array and new descriptors, and nothing
// here frees them.
TAVRIX_BRICK_EXPORT ObjectArray* EnumBrickDescriptors() {
    auto* descriptors = new ObjectArray;
    for (const DescriptorRow& row : kDescriptorRows) {
        BrickDescriptor* descriptor = makeDescriptor(row);
        // Copied into a std::string so that == compares text rather than pointers.
        const std::string className = row.className;
        // The serial device's view lives in the host's device library.
        if (className == "TavrixAnalogSerialDevice") descriptor->setValue("ViewClassFileName", "devkit");
        if (className == "TavrixAnalogProxyDevice") {
            // The proxy device is given one channel, with names built on this prefix.
            descriptor->setValue("numberofchannels", "1");
            descriptor->setValue("channelprefixname", "_TAVRIXANALOG");
        }
        descriptors->add(descriptor);
    }
    return descriptors;
}
