#include "basekit/message_dispatch.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/thread_handover.h"

namespace {

// Exit codes of the nested loop that are not handle indices.
constexpr int kLoopTimedOut = -2;
constexpr int kLoopQuit = -3;

// Tells the waiting thread's nested loop that the wait has ended, by a posted
// event: the one way across threads that involves nothing but the event queue.
class WaitEndedEvent : public QEvent {
public:
    explicit WaitEndedEvent(int code_) : QEvent(type()), code(code_) {}
    static QEvent::Type type() {
        static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
        return registered;
    }
    const int code;
};

class LoopEnder : public QObject {
public:
    explicit LoopEnder(QEventLoop& loop) : loop_(loop) {}

protected:
    bool event(QEvent* e) override {
        platform::markReceived(e);
        if (e->type() != WaitEndedEvent::type()) return QObject::event(e);
        loop_.exit(static_cast<WaitEndedEvent*>(e)->code);
        return true;
    }

private:
    QEventLoop& loop_;
};

int toWaitTimeout(unsigned long timeoutMs) {
    return timeoutMs == basekitInfinite ? -1 : static_cast<int>(std::min<unsigned long>(timeoutMs, 0x7FFFFFFF));
}

}  // namespace

void basekitProcessDelay(unsigned long milliseconds) {
    if (QCoreApplication::instance() == nullptr) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(milliseconds), &loop, [&loop] { loop.exit(0); });
    loop.exec();
}

unsigned long basekitWaitForAnyOfMultipleObjects(unsigned long count, platform::Event* const* handles,
                                                 unsigned long timeoutMs) {
    if (count == 0 || handles == nullptr) return basekitWaitFailed;
    std::vector<platform::Event*> events(handles, handles + count);
    for (const auto* e : events)
        if (e == nullptr) return basekitWaitFailed;
    const int timeout = toWaitTimeout(timeoutMs);

    // A handle that is already set needs no loop.
    if (const int ready = platform::waitAny(events, 0); ready >= 0) return static_cast<unsigned long>(ready);
    if (timeout == 0) return basekitWaitTimeout;
    if (QCoreApplication::instance() == nullptr) {
        const int index = platform::waitAny(events, timeout);
        return index >= 0 ? static_cast<unsigned long>(index) : basekitWaitTimeout;
    }

    // A helper thread does the blocking wait and tells the nested loop; the
    // extra event lets this thread call the helper off when the loop ends
    // for another reason (the application quits).
    QEventLoop loop;
    LoopEnder ender(loop);
    platform::Event callOff(true);
    std::vector<platform::Event*> watched = events;
    watched.push_back(&callOff);
    std::thread helper([&watched, &ender, timeout, callOffIndex = static_cast<int>(events.size())] {
        const int index = platform::waitAny(watched, timeout);
        if (index == callOffIndex) return;
        auto* ended = new WaitEndedEvent(index >= 0 ? index : kLoopTimedOut);
        platform::markHandedOver(ended);
        QCoreApplication::postEvent(&ender, ended);
    });
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop,
                     [&loop] { loop.exit(kLoopQuit); });
    const int code = loop.exec();
    callOff.set();
    helper.join();
    if (code >= 0) return static_cast<unsigned long>(code);
    return code == kLoopTimedOut ? basekitWaitTimeout : basekitWaitFailed;
}
