#pragma once
// Turns an interrupt (SIGINT, and SIGTERM) into a call on the user-interface
// thread, from its event loop: while a notifier exists the first interrupt no
// longer ends the program but calls `onInterrupt`; a second one ends the
// program as usual, so a run that does not stop can still be ended.
// `atOnce`, when given, is called as soon as the interrupt comes, from a
// thread of the notifier's own: for waits that hold the user-interface
// thread (a database call) and so keep its event loop from running.
// `onSecond`, when given, is called from that thread at the second
// interrupt; when it returns true it has taken the interrupt (it gave up
// work the first one let finish) and the program goes on; a third interrupt
// always ends the program.
// One notifier at a time.
#include <QObject>
#include <QSocketNotifier>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace host {

class InterruptNotifier : public QObject {
public:
    // Throws std::system_error when the handler cannot be installed.
    explicit InterruptNotifier(std::function<void()> onInterrupt, std::function<void()> atOnce = {},
                               std::function<bool()> onSecond = {});
    ~InterruptNotifier() override;

    // Readable from the interrupt on, until the event loop has handled it;
    // for waits that do not run the event loop (a question on the terminal).
    int fd() const;
    // True from the interrupt on, even before the event loop has run.
    bool interrupted() const { return interrupted_.load(); }

private:
    void watch(std::function<void()> atOnce, std::function<bool()> onSecond);

    std::function<void()> onInterrupt_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::atomic<bool> interrupted_{false};
    bool handled_ = false;  // user-interface thread only
    int watchRead_ = -1;
    std::thread watcher_;
};

}  // namespace host
