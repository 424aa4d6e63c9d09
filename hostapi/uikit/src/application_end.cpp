#include "uikit/application_end.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/process_threads.h"

namespace uikit {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeaksAreChecked = true;
#else
constexpr bool kLeaksAreChecked = false;
#endif

// The name Qt gives its pool threads.
constexpr const char* kPoolThreadName = "Thread (pooled)";

bool poolThreadsLeft() {
    const auto names = platform::threadNames();
    return std::find(names.begin(), names.end(), kPoolThreadName) != names.end();
}

}  // namespace

void awaitPaintThreadsEnded() {
    if (!kLeaksAreChecked) return;
    // The pool's threads are detached: nothing tells of their end but the
    // system's thread list, so it is looked at again every few milliseconds.
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (poolThreadsLeft() && std::chrono::steady_clock::now() < giveUpAt)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace uikit
