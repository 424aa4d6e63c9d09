#pragma once
// Turns an interrupt (SIGINT, and SIGTERM) into a call on the user-interface
// thread, from its event loop: while a notifier exists the first interrupt no
// longer ends the program but calls `onInterrupt`; a second one ends the
// program as usual, so a run that does not stop can still be ended.
// One notifier at a time.
#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace host {

class InterruptNotifier : public QObject {
public:
    // Throws std::system_error when the handler cannot be installed.
    explicit InterruptNotifier(std::function<void()> onInterrupt);
    ~InterruptNotifier() override;

    // Readable from the interrupt on, until the event loop has handled it;
    // for waits that do not run the event loop (a question on the terminal).
    int fd() const;
    bool interrupted() const { return interrupted_; }

private:
    std::function<void()> onInterrupt_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool interrupted_ = false;  // user-interface thread only
};

}  // namespace host
