/*
 * Decides whether a graphical display can be reached. A Qt platform or a Wayland display set in
 * the environment is accepted as it stands. Otherwise DISPLAY is parsed into a host and a display
 * number, and the X server is contacted with a one-second limit. A local display is tried at a
 * socket in the given folder, then at the abstract socket of the same name; a remote host is tried
 * on TCP port 6000+N. A failure comes back as a sentence naming its cause.
 */
#include "platform/display_check.h"

#include <chrono>
#include <cstdlib>

#include "platform/stream_socket.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

constexpr auto kConnectTimeout = 1000ms;
constexpr int kX11TcpPortBase = 6000;
// Keeps 6000 + N a valid TCP port, so N is at most 59535.
constexpr int kLargestDisplayNumber = 65535 - kX11TcpPortBase;

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Where an X display's server listens: a host ("" or "unix" for this
// machine's local socket) and the display number.
struct XServerAddress {
    std::string host;
    int number = 0;
};

// Splits "[protocol/][host]:N[.screen]"; false when there is no display number.
bool parseXDisplay(const std::string& display, XServerAddress& address) {
    // Splits at the last colon, so an IPv6 host such as [::1]:0 keeps its own colons.
    const auto colon = display.rfind(':');
    if (colon == std::string::npos) return false;
    std::string host = display.substr(0, colon);
    // Drops a protocol prefix: "tcp/host:1" gives the host "host".
    if (const auto slash = host.find('/'); slash != std::string::npos) host = host.substr(slash + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::string afterColon = display.substr(colon + 1);
    // Drops the screen: ":1.0" gives display number 1.
    const std::string number = afterColon.substr(0, afterColon.find('.'));
    // At most five digits, so stoi cannot overflow.
    if (number.empty() || number.size() > 5 || number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    address.number = std::stoi(number);
    if (address.number > kLargestDisplayNumber) return false;
    address.host = host;
    return true;
}

// Empty when the X server answers, else what the connect said.
std::string reachXServer(const XServerAddress& address, const std::string& socketFolder) {
    StreamSocket socket;
    if (address.host.empty() || address.host == "unix") {
        const std::string path = socketFolder + "/X" + std::to_string(address.number);
        const SocketStatus status = socket.connectUnix(path, kConnectTimeout);
        // When both attempts fail, the message reported is the one from the file-socket attempt.
        if (status.ok() || socket.connectAbstract(path, kConnectTimeout).ok()) return {};
        return status.message;
    }
    const SocketStatus status =
        socket.connectTcp(address.host, std::to_string(kX11TcpPortBase + address.number), kConnectTimeout);
    return status.ok() ? std::string() : status.message;
}

}  // namespace

DisplaySettings displaySettingsFromEnvironment() {
    DisplaySettings settings;
    settings.qtPlatform = environmentValue("QT_QPA_PLATFORM");
    settings.waylandDisplay = environmentValue("WAYLAND_DISPLAY");
    settings.x11Display = environmentValue("DISPLAY");
    return settings;
}

DisplayCheck checkDisplay(const DisplaySettings& settings) {
    // Either variable is taken as a working display without any connection attempt.
    if (!settings.qtPlatform.empty() || !settings.waylandDisplay.empty()) return {true, {}};
    if (settings.x11Display.empty()) return {false, "neither DISPLAY nor WAYLAND_DISPLAY is set"};
    const std::string named = "DISPLAY '" + settings.x11Display + "'";
    XServerAddress address;
    if (!parseXDisplay(settings.x11Display, address))
        return {false, named + " names no display (expected [host]:N, such as :0)"};
    if (const std::string failure = reachXServer(address, settings.x11SocketFolder); !failure.empty())
        return {false, "the X server of " + named + " does not answer (" + failure + ")"};
    return {true, {}};
}

}  // namespace platform
