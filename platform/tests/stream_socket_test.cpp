/*
 * Tests how host:port addresses are split and tests the StreamSocket client against a local
 * TestListener peer. A failed connect must carry its errno and a message naming the peer. readLine
 * must join lines across separate writes and strip CR LF or LF. It reports a timeout, a reset, an
 * over-long line or a closed socket through SocketStatus.error.
 */
#include "platform/stream_socket.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/testing/socket_peer.h"
#include "platform/testing/temp_dir.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using testsupport::TestListener;

// valid is what splitHostPort must return; host and port are checked only when it is true.
struct HostPortCase {
    const char* address;
    bool valid;
    const char* host;
    const char* port;
};

TEST(SplitHostPort, AcceptsHostAndPortOnly) {
    // As the rejected cases show, a bare IPv6 address needs brackets, and the port must be a
    // decimal number from 1 to 65535.
    const HostPortCase cases[] = {
        {"192.0.2.10:5025", true, "192.0.2.10", "5025"},
        {"supply.local:1", true, "supply.local", "1"},
        {"[::1]:65535", true, "::1", "65535"},
        {"::1:5025", false, "", ""},
        {"192.0.2.10", false, "", ""},
        {":5025", false, "", ""},
        {"host:", false, "", ""},
        {"host:0", false, "", ""},
        {"host:65536", false, "", ""},
        {"host:50x", false, "", ""},
        {"host:-1", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        std::string host = "unchanged", port = "unchanged";
        ASSERT_EQ(splitHostPort(c.address, host, port), c.valid);
        if (c.valid) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }
}

TEST(StreamSocket, FailedConnectsNameThePeerAndTheReason) {
    testsupport::TempDir dir;
    StreamSocket socket;
    SocketStatus status = socket.connectUnix(dir.file("absent.control"), 1000ms);
    EXPECT_EQ(status.error, ENOENT);
    EXPECT_NE(status.message.find(dir.file("absent.control")), std::string::npos) << status.message;
    EXPECT_NE(status.message.find("No such file or directory"), std::string::npos) << status.message;

    TestListener closed = TestListener::tcp();
    ASSERT_TRUE(closed.isOpen());
    const std::string address = closed.address();
    closed.close();
    // The listener was closed after its port number was taken, so nothing listens there and the
    // connect is refused.
    status = socket.connectTcp("127.0.0.1", std::to_string(closed.port()), 1000ms);
    EXPECT_EQ(status.error, ECONNREFUSED);
    EXPECT_NE(status.message.find(address), std::string::npos) << status.message;
    EXPECT_FALSE(socket.isOpen());
}

TEST(StreamSocket, ReadsLinesAcrossPiecesAndTellsWhyNoneCame) {
    TestListener listener = TestListener::tcp();
    ASSERT_TRUE(listener.isOpen());
    StreamSocket socket;
    ASSERT_TRUE(socket.connectTcp("127.0.0.1", std::to_string(listener.port()), 1000ms).ok());
    testsupport::PeerFd server = listener.acceptOne();
    ASSERT_TRUE(server);

    std::string line = "stale";
    // Nothing has been sent yet, so the read times out and clears line.
    SocketStatus status = socket.readLine(line, 20ms);
    EXPECT_EQ(status.error, ETIMEDOUT);
    EXPECT_EQ(line, "");

    // A line split over two sends, a CR LF line and an LF line in one send.
    ASSERT_EQ(::write(server.get(), "O", 1), 1);
    // These 13 bytes complete OK, then carry second and the fragment thi, which stays buffered for
    // the final read.
    ASSERT_EQ(::write(server.get(), "K\r\nsecond\nthi", 13), 13);
    ASSERT_TRUE(socket.readLine(line, 1000ms).ok());
    EXPECT_EQ(line, "OK");
    ASSERT_TRUE(socket.readLine(line, 1000ms).ok());
    EXPECT_EQ(line, "second");

    ASSERT_TRUE(socket.sendAll("ping\n", 1000ms).ok());
    char got[5] = {};
    ASSERT_EQ(::read(server.get(), got, sizeof got), 5);
    EXPECT_EQ(std::string(got, 5), "ping\n");

    server.reset();  // "thi" never gets its line end
    status = socket.readLine(line, 1000ms);
    // The peer closes before a line end arrives, so the buffered partial line is reported as
    // ECONNRESET rather than returned.
    EXPECT_EQ(status.error, ECONNRESET);
    EXPECT_NE(status.message.find(listener.address()), std::string::npos) << status.message;
}

TEST(StreamSocket, RefusesALineLongerThanTheLimit) {
    TestListener listener = TestListener::tcp();
    StreamSocket socket;
    ASSERT_TRUE(socket.connectTcp("127.0.0.1", std::to_string(listener.port()), 1000ms).ok());
    testsupport::PeerFd server = listener.acceptOne();
    const std::string endless(64, 'x');
    ASSERT_EQ(::write(server.get(), endless.data(), endless.size()), 64);
    std::string line;
    // The third argument caps the line at 16 bytes; 64 bytes without a line end exceed it, giving
    // EMSGSIZE.
    EXPECT_EQ(socket.readLine(line, 1000ms, 16).error, EMSGSIZE);
}

TEST(StreamSocket, OperationsOnAClosedSocketFail) {
    StreamSocket socket;
    std::string line;
    // A socket that never connected fails both calls with ENOTCONN.
    EXPECT_EQ(socket.sendAll("x", 10ms).error, ENOTCONN);
    EXPECT_EQ(socket.readLine(line, 10ms).error, ENOTCONN);
}

}  // namespace
}  // namespace platform
