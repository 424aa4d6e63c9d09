#include "port_switcher.h"

#include <utility>

#include "uikit/message_event.h"

namespace fieldsetup {

PortSwitcher::PortSwitcher(TavrixAnalogSerialDevice& device, QObject* context)
    : device_(device), post_(uikit::threadPosterFor(context)) {}

PortSwitcher::~PortSwitcher() {
    *alive_ = false;
    if (thread_.joinable()) thread_.join();
}

bool PortSwitcher::start(std::optional<std::string> openPath, std::function<void()> afterClose,
                         std::function<void(PortActivity)> phase, std::function<void(bool opened)> done) {
    if (running_) return false;
    running_ = true;
    // The last switch has handed its outcome back: its thread has ended or
    // is about to.
    if (thread_.joinable()) thread_.join();
    phase(PortActivity::Closing);
    // Every step is told through the poster, so the user-interface thread
    // sees them in order and only while this switcher lives.
    const auto tell = [post = post_, alive = alive_](std::function<void()> step) {
        post([alive, step = std::move(step)] {
            if (*alive) step();
        });
    };
    thread_ = std::thread([this, tell, openPath = std::move(openPath), afterClose = std::move(afterClose),
                           phase = std::move(phase), done = std::move(done)] {
        device_.closePort();
        if (afterClose) afterClose();
        bool opened = false;
        if (openPath) {
            tell([phase] { phase(PortActivity::Opening); });
            opened = device_.openPort(*openPath, 0, 0) == 1;
        }
        tell([this, done, opened] {
            running_ = false;
            done(opened);
        });
    });
    return true;
}

}  // namespace fieldsetup
