// The sensor served on a pseudo-terminal, run in-process.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "pty_client.h"
#include "sensor_frames.h"
#include "simulator/pty_sensor_server.h"

namespace simulator {
namespace {

using namespace simulator::testing;
using namespace std::chrono_literals;

// Each test calls start itself, so that it can set options or faults on the model first.
class PtyServer : public ::testing::Test {
protected:
    void start(PtyServerOptions options = {}) {
        server = std::make_unique<PtySensorServer>(model, std::move(options));
        ASSERT_EQ(server->start(), 0);
        // rfind from position 0 is a prefix test: the line must be a pseudo-terminal slave under
        // /dev/pts/.
        ASSERT_EQ(server->slavePath().rfind("/dev/pts/", 0), 0u) << server->slavePath();
        client = std::make_unique<PtyClient>(server->slavePath());
        ASSERT_TRUE(client->isOpen());
    }

    // Returns up to replyLength bytes, or fewer if the reply does not arrive within the client's
    // default ten seconds.
    Bytes ask(const Bytes& request, std::size_t replyLength) {
        EXPECT_EQ(client->send(request), static_cast<ssize_t>(request.size()));
        return client->receive(replyLength);
    }

    std::shared_ptr<SensorModel> model = std::make_shared<SensorModel>();
    std::unique_ptr<PtySensorServer> server;
    std::unique_ptr<PtyClient> client;
};

TEST_F(PtyServer, AnswersLikeTheSensor) {
    start();
    EXPECT_EQ(ask(programmingRequest(), 2), kAckReply);
    EXPECT_EQ(ask(getRequest(0x1A), 6), valueReply(1000));
    // No security release has been sent in this test, so the set is refused.
    EXPECT_EQ(ask(setRequest(0x1A, 5), 2), kNakReply);
    // All three requests are recorded, the refused one among them.
    EXPECT_EQ(model->framesReceived().size(), 3u);
}

// Both gets are sent before any reply is read; the 12 bytes must come back in request order, so
// the reply that is not delayed waits behind the one for field 0x1B.
TEST_F(PtyServer, LateReplyKeepsItsPlaceBeforeTheNextOne) {
    FaultSettings f;
    f.replyDelayMs = 300;
    f.delayedFields = {0x1B};
    model->setFaults(f);
    start();
    ASSERT_EQ(ask(programmingRequest(), 2), kAckReply);
    ASSERT_EQ(client->send(getRequest(0x1B)), 3);
    ASSERT_EQ(client->send(getRequest(0x1A)), 3);
    Bytes expected = valueReply(283000);
    const Bytes second = valueReply(1000);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(client->receive(12), expected);
}

TEST_F(PtyServer, LineTimingPacesTheExchange) {
    PtyServerOptions options;
    options.lineTiming = true;
    start(std::move(options));
    ASSERT_EQ(ask(programmingRequest(), 2), kAckReply);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ask(getRequest(0x1A), 6), valueReply(1000));
    // With lineTiming the 3-byte request and 6-byte reply take at least 18 ms; without it the
    // exchange has no such floor.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 18ms);
}

TEST_F(PtyServer, LineDisappearsWhenTheClientSendsAgainAfterTheLastRequest) {
    PtyServerOptions options;
    options.goneAfterRequests = 2;
    start(std::move(options));
    EXPECT_EQ(ask(programmingRequest(), 2), kAckReply);
    // The last reply waits for a client that is slow to read it: hanging up
    // now would throw it away.
    ASSERT_EQ(client->send(getRequest(0x1A)), 3);
    // After the second request the line must stay up while its reply is still unread.
    EXPECT_FALSE(client->hangsUp(300ms));
    EXPECT_EQ(client->receive(6), valueReply(1000));
    EXPECT_FALSE(server->lineGone());

    ASSERT_EQ(client->send(getRequest(0x1A)), 3);
    // The third send finds the line gone, so it gets no answer.
    EXPECT_EQ(client->receive(6), Bytes{}) << "no answer after the last request";
    // Returns once the server has finished, so lineGone and error are final.
    server->wait();
    EXPECT_TRUE(server->lineGone());
    EXPECT_EQ(server->error(), 0);
    // Cleared so that the EIO checked below comes from this write alone.
    errno = 0;
    EXPECT_EQ(client->send(getRequest(0x1A)), -1);
    EXPECT_EQ(errno, EIO);
}

TEST_F(PtyServer, LineDisappearsWhenTheClientLetsGoAfterTheLastRequest) {
    PtyServerOptions options;
    options.goneAfterRequests = 1;
    start(std::move(options));
    EXPECT_EQ(ask(programmingRequest(), 2), kAckReply);
    // Closing the client after the one request ends the line with no error.
    client.reset();
    server->wait();
    EXPECT_TRUE(server->lineGone());
    EXPECT_EQ(server->error(), 0);
}

TEST_F(PtyServer, NextClientIsServedAfterTheFirstLeaves) {
    start();
    // TIOCEXCL on the first client must not stop the server from serving the next opener once that
    // client has closed.
    ASSERT_TRUE(client->makeExclusive());
    EXPECT_EQ(ask(programmingRequest(), 2), kAckReply);
    const std::string path = server->slavePath();
    client.reset();
    PtyClient next(path);
    ASSERT_TRUE(next.isOpen());
    ASSERT_EQ(next.send(getRequest(0x1A)), 3);
    EXPECT_EQ(next.receive(6), valueReply(1000));
}

TEST_F(PtyServer, LogsFramesAndReplies) {
    std::mutex mutex;
    std::vector<std::string> lines;
    PtyServerOptions options;
    options.log = [&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    };
    start(std::move(options));
    ASSERT_EQ(ask(programmingRequest(), 2), kAckReply);
    // Stopped first, so the list is read after the server's last log line; the lock is still
    // taken.
    server->stop();
    std::lock_guard lock(mutex);
    EXPECT_EQ(lines, (std::vector<std::string>{"received 57 40 50 52 4F 47 0D", "reply 06 0D"}));
}

TEST_F(PtyServer, QuietBootloaderRestartsTheSensorWithoutAnyClientActivity) {
    std::mutex mutex;
    std::condition_variable restarted;
    bool sawRestart = false;
    PtyServerOptions options;
    options.log = [&](const std::string& line) {
        if (line.find("bootloader quiet") == std::string::npos) return;
        std::lock_guard lock(mutex);
        sawRestart = true;
        restarted.notify_all();
    };
    model->setBootloaderWithoutPowerCycle(true);
    // 200 ms without bytes ends the bootloader, since no power cycle comes.
    model->setBootloaderQuietLimit(200ms);
    start(std::move(options));
    ASSERT_EQ(ask(programmingRequest(), 2), kAckReply);
    ASSERT_EQ(ask(setRequest(0x41, SensorModel::kSecurityCode), 2), kAckReply);
    ASSERT_EQ(ask(setRequest(0x50, SensorModel::kSecurityCode), 2), kAckReply);
    // A whole frame with a one-byte payload, acknowledged with 0x11.
    ASSERT_EQ(ask({0x00, 0x01, 0x42}, 1), (Bytes{0x11}));
    ASSERT_EQ(client->send({0x00, 0x09, 0x01}), 3);  // a frame that stalls
    {
        std::unique_lock lock(mutex);
        // Ten seconds guards only against hanging; the restart is expected after about 200 ms of
        // quiet.
        ASSERT_TRUE(restarted.wait_for(lock, 10s, [&] { return sawRestart; })) << "the bootloader never ended";
    }
    EXPECT_FALSE(model->inBootloader());
    EXPECT_EQ(ask(programmingRequest(), 2), kAckReply);
    // The stalled frame is dropped at the restart and only the whole frame stays in the image.
    EXPECT_EQ(model->receivedImage(), (Bytes{0x00, 0x01, 0x42}));
}

TEST(PtyServerLifecycle, StartsOnceAndStopsTwice) {
    PtySensorServer server(std::make_shared<SensorModel>());
    ASSERT_EQ(server.start(), 0);
    // A second start is refused with EBUSY, and stop may be called again once the server is
    // stopped.
    EXPECT_EQ(server.start(), EBUSY);
    server.stop();
    server.stop();
    // Without goneAfterRequests the line never disappears.
    EXPECT_FALSE(server.lineGone());
}

}  // namespace
}  // namespace simulator
