#include "program_values.h"

int currentPort = 0;
sensorlink::LengthUnit lengthUnit = sensorlink::LengthUnit::Millimetres;

namespace fieldsetup {

platform::AppProfile appProfile() { return platform::AppProfile(platform::AppProfile::defaultPath(kProgramName)); }

std::string comPortPath(int port) {
    // The device knows "no port" (demonstration mode) by the bare name COM0.
    if (port == 0) return "COM0";
    return "\\\\.\\COM" + std::to_string(port);
}

}  // namespace fieldsetup
