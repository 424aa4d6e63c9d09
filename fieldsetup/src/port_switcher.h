#pragma once
// Closes and opens the device's port on a thread of its own, so that the
// user-interface thread never waits for it: a close waits up to a second for
// an exchange under way on the device's worker, and an open sets up the
// line. What came of it is handed back on the user-interface thread through
// the window's poster.
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "port_activity.h"
#include "sensorlink/tavrix_analog_serial_device.h"

namespace fieldsetup {

class PortSwitcher {
public:
    // `context` is the window whose thread gets the outcomes.
    PortSwitcher(TavrixAnalogSerialDevice& device, QObject* context);
    // Waits for a switch under way; its outcome is dropped.
    ~PortSwitcher();
    PortSwitcher(const PortSwitcher&) = delete;
    PortSwitcher& operator=(const PortSwitcher&) = delete;

    // Closes the port, runs `afterClose` (on the switching thread) and, when
    // `openPath` is set, opens the port on it without showing errors.
    // `phase` is told each step (Closing, Opening) on the user-interface thread, `done` whether
    // the port is open in the end. Returns false, and does nothing, while a
    // switch runs. Call on the user-interface thread only.
    bool start(std::optional<std::string> openPath, std::function<void()> afterClose,
               std::function<void(PortActivity)> phase, std::function<void(bool opened)> done);

    // A switch has started and its outcome has not been handed back yet.
    bool isRunning() const { return running_; }

private:
    TavrixAnalogSerialDevice& device_;
    std::function<void(std::function<void()>)> post_;
    // Cleared by the destructor: outcomes that arrive later are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::thread thread_;
    bool running_ = false;  // user-interface thread only
};

}  // namespace fieldsetup
