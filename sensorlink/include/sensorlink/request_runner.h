#pragma once
// The one request path to a sensor device. Every caller (windows, dialogs,
// test segments, the command-line tool, the backup engine) hands its
// requests to the device's runner through an owner of its own:
//   - the runner queues them and posts the oldest as soon as the device is
//     free (the device tells it each time its busy flag clears), so no
//     caller retries a refused post itself;
//   - it numbers each request the device accepts; the device calls back
//     exactly once per accepted request, in order, so each result belongs to
//     the one request in flight;
//   - it hands the result to the owner that asked, on the owner's thread
//     (through the owner's poster), and drops the result of a request its
//     owner gave up: a newer request of the same owner, abandon(), a closed
//     port, or the owner's destruction.
// A device without an open port takes no request: a request queued then
// ends at once with PortClosed.
//
// Threads: submit, abandon and the owner's destructor run on the owner's
// thread; results come from the device's worker and reach the handler only
// through the poster. Everything the runner shares is guarded by its mutex.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "sensorlink/device_request.h"
#include "sensorlink/request_policy.h"
#include "sensorlink/wire_protocol.h"

class TavrixAnalogSerialDevice;

namespace sensorlink {

enum class RequestOutcome {
    Done,        // the worker served the request; `result` is the device's answer
    PortClosed,  // the device had no open port: the request was never served
    Abandoned,   // the owner gave up before the result came (cancel, newer request)
    TimedOut,    // no result within the waiter's bound
};

struct RequestResult {
    uint64_t number = 0;  // the runner's number of the accepted request; 0 when never accepted
    RequestOutcome outcome = RequestOutcome::PortClosed;
    int result = 0;                                  // the device's callback argument (1 success)
    ReplyVerdict verdict = ReplyVerdict::NoResponse;  // how the request's last exchange ended
    int32_t value = 0;                               // the field's table value after a read or write
    // The device's count of out-of-step findings once the request was
    // served (TavrixAnalogSerialDevice::outOfStepCount).
    uint64_t outOfStepCount = 0;

    bool ok() const { return outcome == RequestOutcome::Done && result == 1; }
};

// The longest a request can keep the worker busy on a working line, with the
// quiet wait after a missed reply: a waiter that has not heard by then never
// will. A firmware download has no such bound (it depends on the image); it
// gets the bound of a whole image of the largest size.
std::chrono::milliseconds longestServiceTime(const DeviceRequest& request);

class RequestRunner;

// One asker: a window, a dialog, a segment, a session. It has at most one
// request queued or in flight; a new submit abandons the previous one. Its
// policy (the sensor's rest before each request, the tries of a failing one)
// is applied by the runner and the worker.
class RequestOwner {
public:
    // Runs a function on the owner's thread (posting it there). It is
    // called on the worker thread and never after the owner's destructor has
    // returned.
    using Poster = std::function<void(std::function<void()>)>;
    using Handler = std::function<void(const RequestResult&)>;

    RequestOwner(RequestRunner& runner, Poster poster, RequestPolicy policy = {});
    // Abandons the owner's request; no handler of this owner runs after it.
    ~RequestOwner();
    RequestOwner(const RequestOwner&) = delete;
    RequestOwner& operator=(const RequestOwner&) = delete;

    // Queues `request`; `handler` gets its result on the owner's thread.
    void submit(const DeviceRequest& request, Handler handler);
    // Gives up the owner's request: its result, when it comes, is dropped.
    void abandon();
    // A request of this owner is queued or in flight and not abandoned.
    bool isWaiting() const;

    struct State;

private:
    RequestRunner& runner_;
    std::shared_ptr<State> state_;
};

// Runs requests one at a time on the calling thread: each run waits for its
// result, at most a bound, and cancel() from any thread ends the wait at
// once. For threads that may block (the tool, the backup engine, a segment).
class BlockingRequester {
public:
    explicit BlockingRequester(RequestRunner& runner, RequestPolicy policy = {});
    ~BlockingRequester();

    // Runs `request` and waits for its result, at most `timeout` (by default
    // longestServiceTime plus the queue ahead); each wake() meanwhile runs
    // `onWake` on the calling thread.
    RequestResult run(const DeviceRequest& request, std::optional<std::chrono::milliseconds> timeout = {},
                      const std::function<void()>& onWake = {});
    // Has the running wait call its onWake once more (any thread): for what
    // the waiting thread must do as the request's work goes on.
    void wake();
    // Ends the running wait (Abandoned) and makes every later run end at once
    // until resume(). Any thread.
    void cancel();
    void resume();
    bool isCancelled() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool cancelled_ = false;
    bool woken_ = false;
    std::optional<RequestResult> result_;
    RequestOwner owner_;
};

class RequestRunner {
public:
    explicit RequestRunner(TavrixAnalogSerialDevice& device);
    ~RequestRunner();
    RequestRunner(const RequestRunner&) = delete;
    RequestRunner& operator=(const RequestRunner&) = delete;

    // What the device tells its runner (the worker thread, or the closing thread).
    // The request in flight has finished with `result`; called before its
    // busy flag clears. False when the request was not the runner's (posted
    // past it): its result then belongs to the device's installed callback.
    bool requestFinished(int result);
    // The device takes posts again: the oldest queued request is posted.
    void deviceFree();

    // Requests accepted by the device through this runner so far (a further
    // try of a request is the same request).
    uint64_t acceptedCount() const;

private:
    friend class RequestOwner;
    struct Entry {
        std::shared_ptr<RequestOwner::State> owner;
        uint64_t ticket;
        DeviceRequest request;
        RequestOwner::Handler handler;
        int triesLeft = 1;    // this one included
        uint64_t number = 0;  // the runner's number, once the device first accepted it
    };
    struct Delivery {
        Entry entry;
        RequestResult result;
    };
    // Queues `entry` in place of its owner's queued request, if any.
    void enqueue(Entry entry);
    // Drops the queued request of `owner` (a request in flight stays in
    // flight: only its result is dropped).
    void removeQueued(const RequestOwner::State* owner);
    // Posts the oldest queued request while nothing is in flight; the
    // requests that cannot be served (closed port) are returned to be told
    // to their owners once the mutex is free. Caller holds mutex_.
    std::vector<Delivery> pumpLocked();
    bool post(const DeviceRequest& request);
    // After a failed try of the request in flight: it goes out again first
    // (true) when its owner still waits for it and has tries left for it.
    // Caller holds mutex_.
    bool tryAgainLocked(int result);
    static void deliver(Delivery& delivery);

    TavrixAnalogSerialDevice& device_;
    mutable std::mutex mutex_;
    std::deque<Entry> queue_;
    std::optional<Entry> inFlight_;
    uint64_t inFlightNumber_ = 0;
    // When the rest the last finished request's owner gives the sensor is
    // over: no request goes out sooner, whoever asks.
    DeviceRequest::Clock::time_point restUntil_{};
    uint64_t accepted_ = 0;
};

}  // namespace sensorlink
