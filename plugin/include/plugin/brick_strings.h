#pragma once
// The brick's own string table. It is added to the resource chain when the
// library is loaded; look a text up with
//   Error::set(1, kStringNoDeviceFound, source, brickModule(), 0, 0, 0)
// or platform::findString(id, brickModule()).
#include "platform/module_handle.h"

namespace plugin {

// The brick's file name, as the host loads it.
constexpr const char* kBrickFileName = "TavrixAnalog.brk";

enum BrickStringId : int {
    kStringNoDeviceFound = 50001,             // "No Tavrix Analog Device Found"
    kStringNoVariable = 50002,                // "Can not find a variable"
    kStringNoPowerSupplyOfClass = 50003,      // "Can not find power supply"
    kStringCycleTimeLength = 50004,
    kStringGlobalConfigurationFilter = 50005,
    kStringGlobalConfigurationDoubles = 50006,
    kStringGlobalConfigurationOutput = 50007,
    kStringNoPathAccess = 50008,              // "Can not access path"
    kStringOutputConfigurationChannel = 50009,
    kStringOutputConfigurationOutput = 50010,
    kStringErrorOutputDoubles = 50011,
    kStringDacOffsetDoubles = 50012,
    kStringDacGainDoubles = 50013,
    kStringOutputScalingDoubles = 50014,
    kStringVelocityFlagInteger = 50015,
    kStringOutputConfigurationVelocity = 50016,
    kStringNoPowerSupplyFound = 50017,        // "No power supply device found"
};

// The brick's own module handle: the library this code was loaded with.
platform::ModuleHandle brickModule();

}  // namespace plugin
