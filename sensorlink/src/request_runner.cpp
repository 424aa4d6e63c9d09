#include "sensorlink/request_runner.h"

#include <atomic>

#include "sensorlink/field_catalogue.h"
#include "sensorlink/firmware_burner.h"
#include "sensorlink/tavrix_analog_serial_device.h"

namespace sensorlink {

namespace {
using std::chrono::milliseconds;

// Writing a frame, scheduling the worker, a loaded machine.
constexpr milliseconds kServiceMargin{1000};
// A blocking run also waits for what is queued before its own request.
constexpr milliseconds kQueueAllowance{10000};
// Power cycle of a bring-online attempt: RTS high 500 ms, then 350 ms to start.
constexpr milliseconds kPowerCycleTime{850};
constexpr int kFramesPerAttempt = 7;
// The bootloader steps before a download and the slowest image: every frame
// of the largest image at the download's reply time would be far longer than
// any real download, so the bound is the line time of the largest image,
// ten times over.
constexpr milliseconds kBootloaderSteps{250 + 500 + 1000};
constexpr milliseconds kLargestImageLineTime{static_cast<long>(kMaxFirmwareImage) * 2 * 10 * 1000 / 4800};

milliseconds replyTimeOf(const DeviceRequest& request) {
    if (request.replyTimeMs != 0) return milliseconds(request.replyTimeMs);
    const auto command = findCommandField(request.field);
    return milliseconds(command ? command->replyTimeMs : kDefaultTimeoutMs);
}
}  // namespace

int triesOf(const DeviceRequest& request, const RequestPolicy& policy) {
    if (request.tries > 0) return request.tries;
    const bool exchange = request.kind == DeviceRequest::Kind::Read || request.kind == DeviceRequest::Kind::Write;
    return exchange ? std::max(policy.tries, 1) : 1;
}

namespace {
milliseconds serviceTimeOf(const DeviceRequest& request, milliseconds settle) {
    switch (request.kind) {
        case DeviceRequest::Kind::Read: return milliseconds(kDefaultTimeoutMs) + settle + kServiceMargin;
        case DeviceRequest::Kind::Write: return replyTimeOf(request) + settle + kServiceMargin;
        case DeviceRequest::Kind::BringOnline: {
            const int attempts = request.bringOnlineAttempts();
            const milliseconds attempt = kPowerCycleTime + kFramesPerAttempt * milliseconds(kBringOnlineTimeoutMs);
            return attempts * attempt + settle + kServiceMargin;
        }
        case DeviceRequest::Kind::CyclePower: return milliseconds(500) + kServiceMargin;
        case DeviceRequest::Kind::ReadMagnets: return milliseconds(kLongestMagnetCycleMs) + kServiceMargin;
        case DeviceRequest::Kind::ConfirmInStep:
            return milliseconds(kReplyTurnaroundMs) + settle + milliseconds(kLongestLateReplyLimitMs) + kServiceMargin;
        case DeviceRequest::Kind::DownloadFirmware: return kBootloaderSteps + 10 * kLargestImageLineTime;
    }
    return kServiceMargin;
}
}  // namespace

milliseconds longestServiceTime(const DeviceRequest& request) {
    // A request first takes the reply an earlier failed exchange may still
    // send, at most the longest late-reply wait.
    const milliseconds settle{kLongestLateReplyLimitMs};
    // The rest its owner gives the sensor comes first.
    const auto rest = std::chrono::duration_cast<milliseconds>(
        std::max(request.restUntil - DeviceRequest::Clock::now(), DeviceRequest::Clock::duration::zero()));
    return rest + serviceTimeOf(request, settle);
}

// RequestOwner ----------------------------------------------------------------

struct RequestOwner::State {
    std::mutex mutex;  // guards poster against the owner's destruction
    Poster poster;
    const RequestPolicy policy;

    State(Poster p, RequestPolicy rules);
    // The ticket whose result the owner waits for; 0 for none. Changed by the
    // owner, and taken (set to 0) by the delivery that hands its result over.
    std::atomic<uint64_t> current{0};
    uint64_t lastTicket = 0;  // owner's thread only
};

RequestOwner::State::State(Poster p, RequestPolicy rules) : poster(std::move(p)), policy(std::move(rules)) {}

RequestOwner::RequestOwner(RequestRunner& runner, Poster poster, RequestPolicy policy)
    : runner_(runner), state_(std::make_shared<State>(std::move(poster), std::move(policy))) {}

RequestOwner::~RequestOwner() {
    {
        std::lock_guard lock(state_->mutex);
        state_->poster = nullptr;
    }
    abandon();
}

void RequestOwner::submit(const DeviceRequest& request, Handler handler) {
    const uint64_t ticket = ++state_->lastTicket;
    state_->current = ticket;
    const int tries = triesOf(request, state_->policy);
    runner_.enqueue({state_, ticket, request, std::move(handler), tries});
}

void RequestOwner::abandon() {
    state_->current = 0;
    runner_.removeQueued(state_.get());
}

bool RequestOwner::isWaiting() const { return state_->current.load() != 0; }

// BlockingRequester -----------------------------------------------------------

BlockingRequester::BlockingRequester(RequestRunner& runner, RequestPolicy policy)
    : owner_(runner, [](std::function<void()> deliver) { deliver(); }, std::move(policy)) {}

BlockingRequester::~BlockingRequester() { cancel(); }

RequestResult BlockingRequester::run(const DeviceRequest& request, std::optional<milliseconds> timeout,
                                     const std::function<void()>& onWake) {
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) return {0, RequestOutcome::Abandoned};
        result_.reset();
        woken_ = false;
    }
    owner_.submit(request, [this](const RequestResult& result) {
        std::lock_guard lock(mutex_);
        result_ = result;
        changed_.notify_all();
    });
    const auto deadline = std::chrono::steady_clock::now() +
                          timeout.value_or(longestServiceTime(request) + kQueueAllowance);
    std::unique_lock lock(mutex_);
    for (;;) {
        if (result_) return *result_;
        if (cancelled_ || std::chrono::steady_clock::now() >= deadline) {
            const RequestOutcome outcome = cancelled_ ? RequestOutcome::Abandoned : RequestOutcome::TimedOut;
            lock.unlock();
            owner_.abandon();
            lock.lock();
            // The result may have come while the owner let go.
            if (result_) return *result_;
            return {0, outcome};
        }
        if (woken_) {
            woken_ = false;
            if (onWake) {
                lock.unlock();
                onWake();
                lock.lock();
            }
            continue;
        }
        changed_.wait_until(lock, deadline);
    }
}

void BlockingRequester::wake() {
    std::lock_guard lock(mutex_);
    woken_ = true;
    changed_.notify_all();
}

void BlockingRequester::cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    changed_.notify_all();
}

void BlockingRequester::resume() {
    std::lock_guard lock(mutex_);
    cancelled_ = false;
}

bool BlockingRequester::isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

// RequestRunner ---------------------------------------------------------------

RequestRunner::RequestRunner(TavrixAnalogSerialDevice& device) : device_(device) {}

RequestRunner::~RequestRunner() = default;

uint64_t RequestRunner::acceptedCount() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

void RequestRunner::enqueue(Entry entry) {
    std::vector<Delivery> failed;
    {
        std::lock_guard lock(mutex_);
        const RequestOwner::State* owner = entry.owner.get();
        std::erase_if(queue_, [owner](const Entry& e) { return e.owner.get() == owner; });
        queue_.push_back(std::move(entry));
        failed = pumpLocked();
    }
    for (Delivery& d : failed) deliver(d);
}

void RequestRunner::removeQueued(const RequestOwner::State* owner) {
    std::lock_guard lock(mutex_);
    std::erase_if(queue_, [owner](const Entry& e) { return e.owner.get() == owner; });
}

bool RequestRunner::post(const DeviceRequest& request) {
    // A write's value travels in the field table.
    if (request.kind == DeviceRequest::Kind::Write) device_.putDataElement(request.field, request.value);
    return device_.accept(request);
}

std::vector<RequestRunner::Delivery> RequestRunner::pumpLocked() {
    std::vector<Delivery> failed;
    while (!inFlight_ && !queue_.empty()) {
        Entry& next = queue_.front();
        // An abandoned request is not worth the sensor's time.
        if (next.owner->current.load() != next.ticket) {
            queue_.pop_front();
            continue;
        }
        next.request.restUntil = restUntil_;
        if (post(next.request)) {
            // A further try of a request keeps its number.
            if (next.number == 0) next.number = ++accepted_;
            inFlightNumber_ = next.number;
            inFlight_ = std::move(next);
            queue_.pop_front();
            break;
        }
        // Busy with a request from outside the runner: the device tells us
        // when it is free again. Closed: nothing will ever serve the queue.
        if (device_.isPortOpen()) break;
        failed.push_back({std::move(next), RequestResult{0, RequestOutcome::PortClosed}});
        queue_.pop_front();
    }
    return failed;
}

bool RequestRunner::requestFinished(int result) {
    std::optional<Delivery> delivery;
    {
        std::lock_guard lock(mutex_);
        // A request posted past the runner is none of its owners' business.
        if (!inFlight_) return false;
        // The sensor's rest is the line's: whoever asks next waits it out.
        restUntil_ = DeviceRequest::Clock::now() + inFlight_->owner->policy.rest;
        // The device tells the runner it is free once the request is
        // released: the try goes out then.
        if (tryAgainLocked(result)) return true;
        const DeviceRequest& request = inFlight_->request;
        RequestResult r{inFlightNumber_, RequestOutcome::Done, result, device_.lastVerdict(), 0,
                        device_.outOfStepCount()};
        if (request.kind == DeviceRequest::Kind::Read || request.kind == DeviceRequest::Kind::Write)
            r.value = device_.getDataElement(request.field);
        delivery = Delivery{std::move(*inFlight_), r};
        inFlight_.reset();
    }
    deliver(*delivery);
    return true;
}

bool RequestRunner::tryAgainLocked(int result) {
    Entry& entry = *inFlight_;
    if (result == 1 || entry.triesLeft <= 1) return false;
    if (entry.owner->current.load() != entry.ticket) return false;
    const auto& keepTrying = entry.owner->policy.keepTrying;
    if (keepTrying && !keepTrying(entry.request)) return false;
    --entry.triesLeft;
    queue_.push_front(std::move(entry));
    inFlight_.reset();
    return true;
}

void RequestRunner::deviceFree() {
    std::vector<Delivery> failed;
    {
        std::lock_guard lock(mutex_);
        failed = pumpLocked();
    }
    for (Delivery& d : failed) deliver(d);
}

void RequestRunner::deliver(Delivery& delivery) {
    const std::shared_ptr<RequestOwner::State> owner = delivery.entry.owner;
    const uint64_t ticket = delivery.entry.ticket;
    std::lock_guard lock(owner->mutex);
    if (!owner->poster || owner->current.load() != ticket) return;
    owner->poster([owner, ticket, handler = std::move(delivery.entry.handler), result = delivery.result] {
        // On the owner's thread: the owner may have moved on since the post.
        uint64_t expected = ticket;
        if (!owner->current.compare_exchange_strong(expected, 0)) return;
        handler(result);
    });
}

}  // namespace sensorlink
