#pragma once
// Work that an interrupt should not cut in the middle, such as a firmware
// download: cut, it leaves the sensor in its bootloader without firmware.
// A segment holds an UninterruptibleWork while such work runs. The host, on
// an interrupt, asks it what it is and how long it still takes, to tell the
// operator that it is finished first; if the operator insists, the host
// gives it up.
//
// One at a time. Thread-safe: the host calls from any thread, and the work's
// end (its destructor) waits for a host call in progress, so no call reaches
// a work that has ended.
#include <functional>
#include <optional>
#include <string>

namespace testkit {

class UninterruptibleWork {
public:
    struct Account {
        std::string what;       // "the firmware download (1200 of 4800 bytes sent, about 7 s left)"
        std::string ifAbandoned;  // what giving it up leaves behind
    };
    using Describe = std::function<Account()>;
    using Abandon = std::function<void()>;

    // Both callbacks run on the host's calling thread; `abandon` must only
    // ask the work to end (it ends on its own thread).
    UninterruptibleWork(Describe describe, Abandon abandon);
    ~UninterruptibleWork();
    UninterruptibleWork(const UninterruptibleWork&) = delete;
    UninterruptibleWork& operator=(const UninterruptibleWork&) = delete;

    // --- The host's side ---
    // The work running now; none when nothing runs.
    static std::optional<Account> describeRunning();
    // Asks the running work to end; false when nothing runs.
    static bool abandonRunning();
    // Called, on the thread that tells it, when work begins or ends and
    // each time the work tells that its account has changed (a frame sent);
    // empty to remove. It may only hand the news on (post it).
    static void setChangeObserver(std::function<void()> observer);

    // --- The work's side ---
    // Its account has changed (any thread).
    static void tellChanged();
};

}  // namespace testkit
