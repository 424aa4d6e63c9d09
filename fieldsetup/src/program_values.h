#pragma once
// Values that the whole field setup program shares, all on the
// user-interface thread.
#include <string>

#include "platform/app_profile.h"
#include "sensorlink/length_unit.h"

// Number of the serial port in use; 0 means demonstration mode.
extern int currentPort;
// The unit the user reads and enters lengths in.
extern sensorlink::LengthUnit lengthUnit;

namespace fieldsetup {

constexpr const char* kProgramName = "tavrix-field-setup";
constexpr const char* kProfileSection = "Setup";
constexpr const char* kLanguageProfileName = "TavrixAnalogFieldSetup";
constexpr const char* kRegistryKey = "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\Tavrix Analog Field Setup";

// The program's profile (per-user INI file named after the program), found
// anew at each call.
platform::AppProfile appProfile();

// "\\.\COMn", the name under which the device opens port n; "COM0" for
// demonstration mode.
std::string comPortPath(int port);

}  // namespace fieldsetup
