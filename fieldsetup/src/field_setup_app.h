#pragma once
// The field setup program's application object: installation settings from
// the registry, the port (command line or profile), the language module, the
// port check, the one sensor device and the main window; at the end the
// settings that changed.
#include <memory>
#include <string>

#include "sensorlink/tavrix_analog_serial_device.h"

namespace fieldsetup {

class MainFrame;

class FieldSetupApp {
public:
    // Reads "Path" and "DemoFileName" from the registry.
    FieldSetupApp();
    // Closes the port, deletes the device, shuts the language manager down.
    ~FieldSetupApp();
    FieldSetupApp(const FieldSetupApp&) = delete;
    FieldSetupApp& operator=(const FieldSetupApp&) = delete;

    // The start-up sequence; nonzero: run the message loop (which ends at
    // once when no main window was made).
    int InitInstance(const std::string& commandLine);
    // Stores "COMPort" (only when saveSettings is 1) and "Language".
    int ExitInstance();

    // Checks that `port` can be opened; on failure asks Abort, Retry or
    // Ignore (then the port dialog). Returns 1 with a usable port (0 for
    // demonstration mode), 0 when the user gives up.
    int checkPort(int& port);

    const std::string& applicationPath() const { return applicationPath_; }
    const std::string& demoFilePath() const { return demoFilePath_; }
    int saveSettings() const { return saveSettings_; }
    TavrixAnalogSerialDevice* device() const { return device_.get(); }
    MainFrame* mainFrame() const { return mainFrame_.get(); }

private:
    std::string applicationPath_;
    std::string demoFilePath_;
    std::unique_ptr<TavrixAnalogSerialDevice> device_;
    std::unique_ptr<MainFrame> mainFrame_;
    int saveSettings_ = 1;
    bool portInForce_ = false;  // currentPort names this run's port
};

}  // namespace fieldsetup
