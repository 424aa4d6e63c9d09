#pragma once
// How the main window's askers reach the sensor and how their results come
// back. Every asker (a view, a dialog's view, the connection supervisor)
// owns a RequestChannel over the device's request runner: the runner posts
// the request when the device is free and hands its result to that channel
// only, on the user-interface thread; a channel that gave up its request
// (left view, closed dialog, lost line, newer request) never sees its result.
//
// The window acts on each result after a fixed pause (100 ms). A pause is a
// deferred timer, never a sleep: while one runs, the router holds back every
// later message and command the window hands it (whenIdle) and runs them, in
// the order they came, once it is over, as if the thread had slept.
//
// Everything here runs on the user-interface thread; the runner's worker
// thread reaches a channel only through the poster of the channel's object.
#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "sensorlink/request_runner.h"

namespace fieldsetup {

class RequestChannel;

class RequestRouter {
public:
    // The pause before acting on each device result.
    static constexpr int kResultPauseMs = 100;

    RequestRouter();
    // Pauses and held-back actions not run by now never run.
    ~RequestRouter();
    RequestRouter(const RequestRouter&) = delete;
    RequestRouter& operator=(const RequestRouter&) = delete;

    // Runs `then` after `milliseconds`, holding back what whenIdle is given
    // meanwhile.
    void pauseThen(int milliseconds, std::function<void()> then);
    // Runs `action` now, or once no pause runs any more.
    void whenIdle(std::function<void()> action);
    bool isPaused() const { return pauses_ > 0; }

    // Holds back what whenIdle is given for as long as it lives, as a pause
    // does: for work that keeps the thread's event loop turning inside it (a
    // modal transfer with its messages). What was held back runs after the
    // caller's work has returned to the event loop.
    class Hold {
    public:
        explicit Hold(RequestRouter& router);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        RequestRouter& router_;
    };

    // A channel waits for the result of a request or is about to act on one.
    bool isAwaitingResult() const;

private:
    friend class RequestChannel;
    void drainHeldBack();

    // The context of the pauses' timers: they die with the router.
    QObject timerContext_;
    int pauses_ = 0;  // pauses and holds in force
    std::deque<std::function<void()>> heldBack_;
    std::vector<const RequestChannel*> channels_;
};

// One asker's way to the device: at most one request at a time, a new one
// giving up the one before.
class RequestChannel {
public:
    using Handler = std::function<void(const sensorlink::RequestResult&)>;

    // `context`: the asker's object, on whose thread results arrive; it must
    // outlive the channel.
    RequestChannel(RequestRouter& router, sensorlink::RequestRunner& runner, QObject* context);
    // Gives up the request; no handler of this channel runs after it.
    ~RequestChannel();
    RequestChannel(const RequestChannel&) = delete;
    RequestChannel& operator=(const RequestChannel&) = delete;

    // Queues `request` in place of this channel's previous one; `handler`
    // gets its result after the router's pause before results.
    void submit(const sensorlink::DeviceRequest& request, Handler handler);
    // Gives up the request: its result, when it comes, is dropped.
    void abandon();
    bool isWaiting() const { return turn_->current != 0; }

private:
    // Shared with the deliveries still on their way, which outlive the
    // channel only to find it gone.
    struct Turn {
        uint64_t current = 0;  // the request whose result is awaited; 0 none
        uint64_t last = 0;
    };

    RequestRouter& router_;
    std::shared_ptr<Turn> turn_ = std::make_shared<Turn>();
    sensorlink::RequestOwner owner_;
};

}  // namespace fieldsetup
