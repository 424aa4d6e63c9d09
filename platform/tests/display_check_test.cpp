/*
 * Tests checkDisplay, which takes the Qt platform, WAYLAND_DISPLAY and DISPLAY values and an X
 * socket folder, and says whether a display can be used and, if not, why. Each table case sets up
 * what answers for display 7: a Unix socket, an abstract socket under the same path, a plain file,
 * or nothing. A second test uses a TCP listener on 127.0.0.1.
 */
#include "platform/display_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/testing/socket_peer.h"
#include "platform/testing/temp_dir.h"

namespace platform {
namespace {

using testsupport::TestListener;

// A socket folder of its own, with an X server "listening" as display 7
// where a case asks for it.
class XSocketFolder {
public:
    // The folder the socket for display 7 is made in, given to the check as its socket folder.
    std::string path() const { return std::filesystem::path(dir_.file("X7")).parent_path().string(); }
    std::string socketPath() const { return dir_.file("X7"); }

private:
    testsupport::TempDir dir_;
};

enum class Server { None, UnixSocket, AbstractSocket, PlainFile };

struct DisplayCase {
    const char* name;
    const char* qtPlatform;
    const char* wayland;
    const char* display;
    Server server;
    bool usable;
    const char* reasonPart;  // for an unusable display
};

TEST(DisplayCheck, TrustsChosenPlatformsAndAsksTheXServer) {
    const DisplayCase cases[] = {
        {"nothing set", "", "", "", Server::None, false, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"local server listening", "", "", ":7", Server::UnixSocket, true, ""},
        {"local server with screen", "", "", ":7.0", Server::UnixSocket, true, ""},
        {"unix host form", "", "", "unix:7", Server::UnixSocket, true, ""},
        {"abstract socket only", "", "", ":7", Server::AbstractSocket, true, ""},
        {"no server behind the socket path", "", "", ":7", Server::None, false, "of DISPLAY ':7' does not answer"},
        {"a plain file at the socket path", "", "", ":7", Server::PlainFile, false, "does not answer"},
        {"other display number", "", "", ":8", Server::UnixSocket, false, "X8"},
        {"no display number", "", "", "myhost", Server::None, false, "DISPLAY 'myhost' names no display"},
        {"empty display number", "", "", ":", Server::None, false, "names no display"},
        {"letters for a number", "", "", ":x", Server::None, false, "names no display"},
        {"number beyond any port", "", "", ":99999", Server::None, false, "names no display"},
        {"chosen platform trusted", "offscreen", "", ":7", Server::None, true, ""},
        {"chosen platform, nothing else", "xcb", "", "", Server::None, true, ""},
        {"wayland trusted", "", "wayland-0", "", Server::None, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XSocketFolder folder;
        std::optional<TestListener> listener;
        if (c.server == Server::UnixSocket) listener = TestListener::unixAt(folder.socketPath());
        // The abstract socket is named by the same path, so a check that looks for the abstract
        // name finds it while nothing is at the file path.
        if (c.server == Server::AbstractSocket) listener = TestListener::abstractAt(folder.socketPath());
        if (listener) {
            ASSERT_TRUE(listener->isOpen());
        }
        if (c.server == Server::PlainFile) std::ofstream(folder.socketPath()) << "not a socket";

        // Each iteration has its own folder and listener, destroyed at its end so that no socket
        // carries over into the next case.
        const DisplayCheck check = checkDisplay({c.qtPlatform, c.wayland, c.display, folder.path()});
        EXPECT_EQ(check.usable, c.usable) << check.reason;
        if (c.usable) {
            EXPECT_EQ(check.reason, "");
        } else {
            // Unusable cases match only a fragment of the reason, so they constrain only the part
            // that names the cause.
            EXPECT_NE(check.reason.find(c.reasonPart), std::string::npos) << check.reason;
        }
    }
}

TEST(DisplayCheck, AsksAServerOnAHostAtItsTcpPort) {
    TestListener listener = TestListener::tcp();
    ASSERT_TRUE(listener.isOpen());
    // X display n listens on TCP port 6000 + n, so the display number is the port less 6000; this
    // assertion keeps that number positive.
    ASSERT_GT(listener.port(), 6000);
    const std::string display = "127.0.0.1:" + std::to_string(listener.port() - 6000);
    // With /nonexistent as the socket folder only TCP can answer, and the screen suffix .0 must
    // not change the port.
    EXPECT_TRUE(checkDisplay({"", "", display + ".0", "/nonexistent"}).usable);

    listener.close();
    const DisplayCheck closed = checkDisplay({"", "", display, "/nonexistent"});
    EXPECT_FALSE(closed.usable);
    // After close nothing listens there, and the reason must name the host and the full TCP port
    // that was tried.
    EXPECT_NE(closed.reason.find("127.0.0.1:" + std::to_string(listener.port())), std::string::npos) << closed.reason;
}

}  // namespace
}  // namespace platform
