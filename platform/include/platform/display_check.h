#pragma once
// Whether windows can be shown: what a windowed program checks before it
// starts its toolkit, so that a start without a screen ends with one clear
// line (or a fall-back to offscreen windows) instead of the toolkit's own
// failure.
#include <string>

namespace platform {

// The settings that say where windows go.
struct DisplaySettings {
    std::string qtPlatform;      // QT_QPA_PLATFORM: the user chose the window system
    std::string waylandDisplay;  // WAYLAND_DISPLAY
    std::string x11Display;      // DISPLAY: [host]:N[.screen], or unix:N
    std::string x11SocketFolder = "/tmp/.X11-unix";  // where local X server N listens, as XN
};

// The settings as the process environment holds them.
DisplaySettings displaySettingsFromEnvironment();

struct DisplayCheck {
    bool usable = false;
    // Why there is no usable display, naming the variable and what was
    // wrong with it; empty when usable.
    std::string reason;
};

// A chosen Qt platform and a Wayland display are trusted as they stand. An X
// display counts only when its server accepts a connection: a local one
// (":N", "unix:N") at <x11SocketFolder>/XN or at the abstract socket of that
// name, one on a host ("host:N") at TCP port 6000 + N. Empty values count as
// unset. Waits at most a second for a server that does not answer.
DisplayCheck checkDisplay(const DisplaySettings& settings);

}  // namespace platform
