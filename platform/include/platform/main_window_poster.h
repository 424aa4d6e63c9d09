#pragma once
// Lets code without a window post a message to whatever main window the host
// application installed (the device's lost-link message).
#include <cstdint>
#include <functional>

namespace platform {

constexpr unsigned kUserMessageBase = 0x400;  // the first user message number

using MessagePoster = std::function<void(unsigned message, uintptr_t wParam, intptr_t lParam)>;

// Installs (or, with an empty function, removes) the poster.
void installMainWindowPoster(MessagePoster poster);
// Posts through the installed poster; false when none is installed.
bool postToMainWindow(unsigned message, uintptr_t wParam = 0, intptr_t lParam = 0);

}  // namespace platform
