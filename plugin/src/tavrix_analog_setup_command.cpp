/*
 * Host command that opens the analog sensor's setup. It looks up the first device of the serial
 * sensor class. It tells the user if there is none and returns 0. Otherwise it returns whatever
 * the device's calibrate returns. That calibrate is the entry point the setup dialog installs its
 * opener on.
 */
#include "plugin/tavrix_analog_setup_command.h"

#include "devkit/base_device.h"
#include "devkit/platform_services.h"
#include "uikit/main_window.h"
#include "uikit/modal_questions.h"

const RuntimeClass TavrixAnalogSetupCommand::classTavrixAnalogSetupCommand{
    "TavrixAnalogSetupCommand", 0xFFFF, &TavrixAnalogSetupCommand::CreateObject, &BaseCommand::classBaseCommand};

namespace {
const RuntimeClassRegistration registration(&TavrixAnalogSetupCommand::classTavrixAnalogSetupCommand);
}  // namespace

BaseObject* TavrixAnalogSetupCommand::CreateObject() { return new TavrixAnalogSetupCommand; }

const RuntimeClass* TavrixAnalogSetupCommand::GetRuntimeClass() const { return &classTavrixAnalogSetupCommand; }

int TavrixAnalogSetupCommand::doCommand() {
    BaseDevice* device = Platform::instance()->findDeviceOfClass("TavrixAnalogSerialDevice");
    if (device == nullptr) {
        // The box is modal on the main window; the command then reports failure with 0.
        uikit::messageBox("No Tavrix Analog Serial Device On System!", platform::kMbOk,
                          uikit::applicationMainWindow());
        return 0;
    }
    // The main window is passed so the device's setup opens over it.
    return device->calibrate(uikit::applicationMainWindow());
}
