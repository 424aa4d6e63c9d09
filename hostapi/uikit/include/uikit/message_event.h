#pragma once
// Window messages: a message number with two parameters, posted to a widget
// as a Qt event and handled on the widget's (the user-interface) thread.
#include <QEvent>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace uikit {

constexpr unsigned kWmClose = 0x0010;    // close the window
constexpr unsigned kWmCommand = 0x0111;  // a menu command; wParam is the command id
constexpr unsigned kWmUser = 0x0400;     // first message number of an application's own

class MessageEvent : public QEvent {
public:
    MessageEvent(unsigned message, uintptr_t wParam, intptr_t lParam);
    static QEvent::Type eventType();
    // The message event inside a Qt event, or null for any other event.
    static const MessageEvent* from(const QEvent* event);

    const unsigned message;
    const uintptr_t wParam;
    const intptr_t lParam;
};

// Posts a message to `target`; safe from any thread while `target` lives.
void postMessage(QObject* target, unsigned message, uintptr_t wParam = 0, intptr_t lParam = 0);

// A posting address that threads may keep while its window comes and goes:
// once detached (the window's destructor does it) posts are dropped instead
// of reaching a window that no longer exists.
class MessageTarget {
public:
    explicit MessageTarget(QObject* target) : target_(target) {}
    bool post(unsigned message, uintptr_t wParam = 0, intptr_t lParam = 0);
    void detach();

private:
    std::mutex mutex_;
    QObject* target_;
};

}  // namespace uikit

namespace uikit {

// A function that runs functions on `context`'s thread: each call posts its
// function there (it runs when that thread's event loop comes to it) and
// returns at once. Safe from any thread while `context` lives; a function
// still waiting when `context` is destroyed never runs. Call it on
// `context`'s thread (it gives `context` a small child that runs them).
std::function<void(std::function<void()>)> threadPosterFor(QObject* context);

}  // namespace uikit

namespace uikit {

// The user-interface thread (the application's), for code that runs on a
// thread of its own (the test host's engine) and must touch a window.
// True on that thread, and when there is no application.
bool onWindowThread();
// Hands `work` to the user-interface thread and returns at once; it runs
// there when the event loop comes to it, in the order posted.
void postToWindowThread(std::function<void()> work);
// Runs `work` on the user-interface thread and returns once it has run; on
// that thread it runs at once. The user-interface thread must not wait for
// the calling thread meanwhile.
void runOnWindowThread(const std::function<void()>& work);

}  // namespace uikit
