#include "uikit/message_event.h"

#include <QCoreApplication>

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

std::function<void(std::function<void()>)> threadPosterFor(QObject* context) {
    return [context](std::function<void()> f) { QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection); };
}

}  // namespace uikit
