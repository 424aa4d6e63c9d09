#include "request_router.h"

#include <QTimer>

#include <algorithm>

#include "uikit/message_event.h"

namespace fieldsetup {

RequestRouter::RequestRouter() = default;

RequestRouter::~RequestRouter() = default;

void RequestRouter::whenIdle(std::function<void()> action) {
    if (pauses_ > 0) {
        heldBack_.push_back(std::move(action));
        return;
    }
    action();
}

void RequestRouter::pauseThen(int milliseconds, std::function<void()> then) {
    ++pauses_;
    QTimer::singleShot(milliseconds, &timerContext_, [this, then = std::move(then)] {
        --pauses_;
        then();
        drainHeldBack();
    });
}

void RequestRouter::drainHeldBack() {
    while (pauses_ == 0 && !heldBack_.empty()) {
        auto action = std::move(heldBack_.front());
        heldBack_.pop_front();
        action();
    }
}

RequestRouter::Hold::Hold(RequestRouter& router) : router_(router) { ++router_.pauses_; }

RequestRouter::Hold::~Hold() {
    --router_.pauses_;
    // Not from inside the caller's work: it may still have to tell the user
    // about its end before anything held back comes.
    QTimer::singleShot(0, &router_.timerContext_, [router = &router_] { router->drainHeldBack(); });
}

bool RequestRouter::isAwaitingResult() const {
    return std::any_of(channels_.begin(), channels_.end(), [](const RequestChannel* c) { return c->isWaiting(); });
}

RequestChannel::RequestChannel(RequestRouter& router, sensorlink::RequestRunner& runner, QObject* context)
    : router_(router), owner_(runner, uikit::threadPosterFor(context)) {
    router_.channels_.push_back(this);
}

RequestChannel::~RequestChannel() {
    turn_->current = 0;
    std::erase(router_.channels_, this);
}

void RequestChannel::submit(const sensorlink::DeviceRequest& request, Handler handler) {
    const uint64_t ticket = ++turn_->last;
    turn_->current = ticket;
    std::weak_ptr<Turn> turn = turn_;
    RequestRouter* router = &router_;
    owner_.submit(request, [router, turn, ticket, handler = std::move(handler)](const sensorlink::RequestResult& result) {
        // The result is this channel's; it is acted on after the pause, if
        // the channel still waits for it then.
        auto act = [turn, ticket, handler, result] {
            const auto t = turn.lock();
            if (!t || t->current != ticket) return;
            t->current = 0;
            handler(result);
        };
        router->whenIdle([router, act] { router->pauseThen(RequestRouter::kResultPauseMs, act); });
    });
}

void RequestChannel::abandon() {
    turn_->current = 0;
    owner_.abandon();
}

}  // namespace fieldsetup
