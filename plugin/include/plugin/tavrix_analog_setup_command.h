#pragma once
// "Configure Tavrix Analog Device", the host's Tools menu command: opens the
// setup window of the host's sensor device (its calibrate), or tells the user
// that the host has none.
#include "basekit/base_command.h"

class TavrixAnalogSetupCommand : public BaseCommand {
public:
    const RuntimeClass* GetRuntimeClass() const override;
    static const RuntimeClass classTavrixAnalogSetupCommand;
    static BaseObject* CreateObject();

    // Returns what the device's calibrate returned, or 0 without a device.
    int doCommand() override;
};
