#pragma once
// A test method: the segments the host runs in order, then a post-test part.
// A segment ends its turn by asking its method to go on (nextTestSegment) or
// to skip to the post-test part (gotoPostTest); the method records what was
// asked, in order, for the host's runner to follow. Asking is thread-safe.
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "basekit/base_model.h"

struct MethodRequest {
    enum class Kind { NextSegment, PostTest };
    Kind kind;
    // The arguments as given: (-1, -1) for NextSegment, (0, 0) for PostTest.
    int first;
    int second;
};

class Method : public BaseModelWithChildren {
public:
    const RuntimeClass* GetRuntimeClass() const override;
    static const RuntimeClass classMethod;

    // Go on with the next segment; the segments pass (-1, -1).
    virtual void nextTestSegment(int segment, int point);
    // Skip the remaining segments; the segments pass 0.
    virtual void gotoPostTest(int reason);

    // --- The host's side ---
    // The oldest request not yet taken, or nullopt.
    std::optional<MethodRequest> takeRequest();
    // Every request ever made, oldest first (taken ones included).
    std::vector<MethodRequest> requests() const;
    // Called on the asking thread after each request; empty to remove.
    void setRequestObserver(std::function<void()> observer);

    // The run's cancel token: set (from any thread) when the host stops the
    // run, cleared when a run begins. Work a segment waits for within one
    // call (a backup) reads it and cancels that work itself, told of the
    // stop by its stop observer.
    void setStopRequested(bool requested);
    bool stopRequested() const { return stopRequested_.load(); }
    // Called on the stopping thread each time the stop is set; empty to
    // remove. Must not call back into the method.
    void setStopObserver(std::function<void()> observer);

    void setName(const std::string& name);
    std::string getName() const;
    // The folder of the method's file: a relative path a segment meets (the
    // firmware file a database rule names) is taken from it. Empty: the
    // process's current folder.
    void setFolder(const std::string& folder);
    std::string getFolder() const;

private:
    void record(MethodRequest request);

    mutable std::mutex mutex_;
    std::vector<MethodRequest> requests_;
    std::size_t taken_ = 0;
    std::function<void()> observer_;
    std::function<void()> stopObserver_;  // guarded by mutex_
    std::atomic<bool> stopRequested_{false};
    std::string name_;
    std::string folder_;
};
