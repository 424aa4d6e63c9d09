#pragma once
// "Configure Tavrix Analog Proxy": edits the proxy device's display name.
// OK takes the edited name; Cancel leaves the device as it was.
#include <QLineEdit>

#include "uikit/base_dialog.h"

class BaseDevice;

class TavrixAnalogProxyDeviceDialog : public uikit::BaseDialog {
public:
    static constexpr int kDisplayNameId = 1008;

    TavrixAnalogProxyDeviceDialog();

    // Only records `object` (the proxy device, as the BaseObject the factory
    // made) as the device being configured.
    int makeDialog(QWidget* parent, void* object) override;
    int OnInitDialog() override;
    void DoDataExchange() override;
    void ok() override;

    QLineEdit* displayNameEdit() const { return displayName_; }

private:
    BaseDevice* proxyDevice_ = nullptr;
    QLineEdit* displayName_ = nullptr;
};
