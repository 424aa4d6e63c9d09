#pragma once
// How the main window's askers reach the sensor and how their results come
// back. Every asker (a view, a dialog's view, the connection supervisor)
// owns a RequestChannel over the device's request runner: the runner posts
// the request when the device is free and hands its result to that channel
// only, on the user-interface thread; a channel that gave up its request
// (left view, closed dialog, lost line, newer request) never sees its result.
// The channels give the sensor its rest before each request
// (sensorlink::kSensorRest): the request path waits it out, off this thread.
//
// While a modal transfer keeps the thread's event loop turning inside it, a
// Hold holds back the results and the messages and commands the window hands
// whenIdle, and runs them, in the order they came, once it is over.
//
// Everything here runs on the user-interface thread; the runner's worker
// thread reaches a channel only through the poster of the channel's object.
#include <QObject>

#include <deque>
#include <functional>
#include <vector>

#include "sensorlink/request_runner.h"

namespace fieldsetup {

class RequestChannel;

class RequestRouter {
public:
    RequestRouter();
    // Held-back actions not run by now never run.
    ~RequestRouter();
    RequestRouter(const RequestRouter&) = delete;
    RequestRouter& operator=(const RequestRouter&) = delete;

    // Runs `action` now, or once no hold is in force any more.
    void whenIdle(std::function<void()> action);
    bool isHoldingBack() const { return holds_ > 0; }

    // Holds back what whenIdle is given for as long as it lives: for work
    // that keeps the thread's event loop turning inside it (a modal transfer
    // with its messages). What was held back runs after the caller's work
    // has returned to the event loop.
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

    // The context of the deferred drains: they die with the router.
    QObject drainContext_;
    int holds_ = 0;
    std::deque<std::function<void()>> heldBack_;
    std::vector<const RequestChannel*> channels_;
};

// One asker's way to the device: at most one request at a time, a new one
// giving up the one before.
class RequestChannel {
public:
    using Handler = sensorlink::RequestOwner::Handler;

    // `context`: the asker's object, on whose thread results arrive; it must
    // outlive the channel.
    RequestChannel(RequestRouter& router, sensorlink::RequestRunner& runner, QObject* context);
    // Gives up the request; no handler of this channel runs after it.
    ~RequestChannel();
    RequestChannel(const RequestChannel&) = delete;
    RequestChannel& operator=(const RequestChannel&) = delete;

    // Queues `request` in place of this channel's previous one; `handler`
    // gets its result (once no hold is in force).
    void submit(const sensorlink::DeviceRequest& request, Handler handler);
    // Gives up the request: its result, when it comes, is dropped.
    void abandon();
    bool isWaiting() const { return owner_.isWaiting(); }

private:
    RequestRouter& router_;
    sensorlink::RequestOwner owner_;
};

}  // namespace fieldsetup
