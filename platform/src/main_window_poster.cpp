/*
 * Holds one installed poster for messages to the main window. postToMainWindow copies it under the
 * lock and calls it outside, and returns false while none is installed.
 */
#include "platform/main_window_poster.h"

#include <mutex>

namespace platform {
namespace {
std::mutex posterMutex;
MessagePoster installedPoster;
}  // namespace

void installMainWindowPoster(MessagePoster poster) {
    std::lock_guard lock(posterMutex);
    installedPoster = std::move(poster);
}

bool postToMainWindow(unsigned message, uintptr_t wParam, intptr_t lParam) {
    MessagePoster poster;
    {
        std::lock_guard lock(posterMutex);
        poster = installedPoster;
    }
    if (!poster) return false;
    poster(message, wParam, lParam);
    return true;
}

}  // namespace platform
