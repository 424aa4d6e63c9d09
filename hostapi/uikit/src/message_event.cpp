#include "uikit/message_event.h"

#include <QCoreApplication>
#include <QThread>

#include <future>

#include "platform/thread_handover.h"

namespace uikit {

MessageEvent::MessageEvent(unsigned message_, uintptr_t wParam_, intptr_t lParam_)
    : QEvent(eventType()), message(message_), wParam(wParam_), lParam(lParam_) {}

QEvent::Type MessageEvent::eventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

const MessageEvent* MessageEvent::from(const QEvent* event) {
    platform::markReceived(event);  // Qt's queue is invisible to the race checker
    return event != nullptr && event->type() == eventType() ? static_cast<const MessageEvent*>(event) : nullptr;
}

void postMessage(QObject* target, unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (target == nullptr) return;
    auto* event = new MessageEvent(message, wParam, lParam);
    platform::markHandedOver(event);
    QCoreApplication::postEvent(target, event);
}

bool MessageTarget::post(unsigned message, uintptr_t wParam, intptr_t lParam) {
    std::lock_guard lock(mutex_);
    if (target_ == nullptr) return false;
    postMessage(target_, message, wParam, lParam);
    return true;
}

void MessageTarget::detach() {
    std::lock_guard lock(mutex_);
    target_ = nullptr;
}

}  // namespace uikit

namespace uikit {
namespace {

// A function on its way to another thread, in an event of our own: the
// event is complete when it is marked handed over, so the race checker sees
// everything in it written before the receiving thread reads it.
class FunctionEvent : public QEvent {
public:
    explicit FunctionEvent(std::function<void()> f) : QEvent(type()), function(std::move(f)) {}
    static QEvent::Type type() {
        static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
        return registered;
    }
    std::function<void()> function;
};

// Runs the functions posted to it; a child of the context, so that it and
// the functions still waiting for it go with the context.
class FunctionRunner : public QObject {
public:
    explicit FunctionRunner(QObject* context) : QObject(context) {}

protected:
    bool event(QEvent* e) override {
        platform::markReceived(e);  // before anything of it is read
        if (e->type() != FunctionEvent::type()) return QObject::event(e);
        static_cast<FunctionEvent*>(e)->function();
        return true;
    }
};

}  // namespace

std::function<void(std::function<void()>)> threadPosterFor(QObject* context) {
    auto* runner = new FunctionRunner(context);
    return [runner](std::function<void()> f) {
        auto* event = new FunctionEvent(std::move(f));
        platform::markHandedOver(event);
        QCoreApplication::postEvent(runner, event);
    };
}

}  // namespace uikit

namespace uikit {
namespace {

// Runs the functions handed to the user-interface thread: made once, and
// moved there when first asked for on another thread.
FunctionRunner* windowThreadRunner() {
    static FunctionRunner* const runner = [] {
        auto* made = new FunctionRunner(nullptr);
        if (QCoreApplication* application = QCoreApplication::instance())
            if (made->thread() != application->thread()) made->moveToThread(application->thread());
        return made;
    }();
    return runner;
}

}  // namespace

bool onWindowThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application == nullptr || QThread::currentThread() == application->thread();
}

void postToWindowThread(std::function<void()> work) {
    auto* event = new FunctionEvent(std::move(work));
    platform::markHandedOver(event);
    QCoreApplication::postEvent(windowThreadRunner(), event);
}

void runOnWindowThread(const std::function<void()>& work) {
    if (onWindowThread()) {
        work();
        return;
    }
    std::promise<void> done;
    postToWindowThread([&work, &done] {
        work();
        done.set_value();
    });
    done.get_future().wait();
}

}  // namespace uikit
