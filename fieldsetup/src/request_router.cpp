#include "request_router.h"

#include <QTimer>

#include <algorithm>

#include "uikit/message_event.h"

namespace fieldsetup {

namespace {
// Posts to `context`'s thread, where the delivery waits for the router's
// holds to end. The delivery itself drops a result its owner has given up
// meanwhile (the request owner's one ticket).
sensorlink::RequestOwner::Poster heldBackPoster(RequestRouter& router, QObject* context) {
    return [router = &router, post = uikit::threadPosterFor(context)](std::function<void()> deliver) {
        post([router, deliver = std::move(deliver)] { router->whenIdle(deliver); });
    };
}
}  // namespace

RequestRouter::RequestRouter() = default;

RequestRouter::~RequestRouter() = default;

void RequestRouter::whenIdle(std::function<void()> action) {
    if (holds_ > 0) {
        heldBack_.push_back(std::move(action));
        return;
    }
    action();
}

void RequestRouter::drainHeldBack() {
    while (holds_ == 0 && !heldBack_.empty()) {
        auto action = std::move(heldBack_.front());
        heldBack_.pop_front();
        action();
    }
}

RequestRouter::Hold::Hold(RequestRouter& router) : router_(router) { ++router_.holds_; }

RequestRouter::Hold::~Hold() {
    --router_.holds_;
    // Not from inside the caller's work: it may still have to tell the user
    // about its end before anything held back comes.
    QTimer::singleShot(0, &router_.drainContext_, [router = &router_] { router->drainHeldBack(); });
}

bool RequestRouter::isAwaitingResult() const {
    return std::any_of(channels_.begin(), channels_.end(), [](const RequestChannel* c) { return c->isWaiting(); });
}

RequestChannel::RequestChannel(RequestRouter& router, sensorlink::RequestRunner& runner, QObject* context)
    : router_(router), owner_(runner, heldBackPoster(router, context), sensorlink::RequestPolicy::run(1)) {
    router_.channels_.push_back(this);
}

RequestChannel::~RequestChannel() { std::erase(router_.channels_, this); }

void RequestChannel::submit(const sensorlink::DeviceRequest& request, Handler handler) {
    owner_.submit(request, std::move(handler));
}

void RequestChannel::abandon() { owner_.abandon(); }

}  // namespace fieldsetup
