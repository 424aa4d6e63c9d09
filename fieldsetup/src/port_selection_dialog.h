#pragma once
// Choosing the serial port of the sensor, or demonstration mode (port 0).
#include "uikit/base_dialog.h"
#include "uikit/serial_port_combo_box.h"

namespace fieldsetup {

class PortSelectionDialog : public uikit::BaseDialog {
public:
    static constexpr int kLabelId = 1000;
    static constexpr int kPortListId = 1001;
    static constexpr int kDeviceManagerId = 3;

    // owner: the main window, or none at start-up; port: the preset port.
    PortSelectionDialog(QWidget* owner, int port);

    int OnInitDialog() override;
    void setupTranslationMap() override;
    void DoDataExchange() override;
    void ok() override;

    int getPort() const { return port; }
    uikit::SerialPortComboBox* portList() const { return portList_; }
    // Opens the window that lists the machine's serial devices; the dialog stays open.
    void openDeviceManager();

private:
    int port;
    uikit::SerialPortComboBox* portList_ = nullptr;
};

}  // namespace fieldsetup
