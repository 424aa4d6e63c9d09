/*
 * Method records navigation requests from segments (next segment or post-test) in an append-only
 * list with a read cursor. takeRequest hands out each request once, in order, while requests()
 * still returns the whole history. After each request is recorded, an optional observer is called
 * outside the lock. A stop request sets a flag and calls a separate stop observer. Name and folder
 * are plain fields guarded by the same mutex.
 */
#include "testkit/method.h"

const RuntimeClass Method::classMethod{"Method", 0xFFFF, nullptr, &BaseModelWithChildren::classBaseModelWithChildren};

const RuntimeClass* Method::GetRuntimeClass() const { return &classMethod; }

void Method::nextTestSegment(int segment, int point) {
    // The segment and point become the request's two values; a post-test request carries its
    // reason and 0.
    record({MethodRequest::Kind::NextSegment, segment, point});
}

void Method::gotoPostTest(int reason) { record({MethodRequest::Kind::PostTest, reason, 0}); }

void Method::record(MethodRequest request) {
    // The observer is copied under the lock and called after it is released, so the observer may
    // call takeRequest or requests() without the lock still being held.
    std::function<void()> observer;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        observer = observer_;
    }
    if (observer) observer();
}

std::optional<MethodRequest> Method::takeRequest() {
    std::lock_guard lock(mutex_);
    // taken_ counts the requests handed out; once it reaches the list size, the result is nullopt
    // until another request is recorded.
    if (taken_ >= requests_.size()) return std::nullopt;
    return requests_[taken_++];
}

std::vector<MethodRequest> Method::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void Method::setRequestObserver(std::function<void()> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void Method::setStopRequested(bool requested) {
    stopRequested_ = requested;
    // Clearing the flag calls no observer.
    if (!requested) return;
    std::lock_guard lock(mutex_);
    // Unlike the request observer, the stop observer runs while mutex_ is held, so it must not
    // call a Method member that locks mutex_.
    if (stopObserver_) stopObserver_();
}

void Method::setStopObserver(std::function<void()> observer) {
    std::lock_guard lock(mutex_);
    stopObserver_ = std::move(observer);
}

void Method::setName(const std::string& name) {
    std::lock_guard lock(mutex_);
    name_ = name;
}

std::string Method::getName() const {
    std::lock_guard lock(mutex_);
    return name_;
}

void Method::setFolder(const std::string& folder) {
    std::lock_guard lock(mutex_);
    folder_ = folder;
}

std::string Method::getFolder() const {
    std::lock_guard lock(mutex_);
    return folder_;
}
