// The power control channel, with the sensor served on a pseudo-terminal, all
// in-process.
#include "simulator/power_control_server.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/stream_socket.h"
#include "platform/testing/socket_peer.h"
#include "platform/testing/temp_dir.h"
#include "pty_client.h"
#include "sensor_frames.h"
#include "simulator/pty_sensor_server.h"

namespace simulator {
namespace {

using namespace simulator::testing;
using namespace std::chrono_literals;

// Used as the connect, send and read deadline of Control and as the default reply and frame wait
// of the fixture, so a passing test never waits it out; a test that expects silence passes its own
// shorter time.
constexpr auto kWait = 10s;  // a guard against hanging only
// After OFF and ON, the get request for field 0x1A must give this again, which shows the power
// cycle brought back the value as built.
const Bytes kFieldValue = valueReply(1000);  // field 1A of the model as built

// A client of the control channel.
class Control {
public:
    // A failed connect is not thrown: it leaves connected_ false, so each test checks connected()
    // before it relies on the channel.
    explicit Control(const std::string& path) { connected_ = socket_.connectUnix(path, kWait).ok(); }
    bool connected() const { return connected_; }
    // True only when sendAll reports every byte written within kWait.
    bool send(const std::string& bytes) { return socket_.sendAll(bytes, kWait).ok(); }
    // The next answer line, or the reason there is none.
    std::string answer() {
        std::string line;
        const auto status = socket_.readLine(line, kWait);
        // A failure comes back in parentheses, so an EXPECT_EQ against "OK" fails and prints the
        // socket's reason instead of an empty line.
        return status.ok() ? line : "(" + status.message + ")";
    }
    // A line that could not be sent gives "(not sent)" at once, without waiting kWait for an
    // answer that cannot come.
    std::string ask(const std::string& line) { return send(line) ? answer() : "(not sent)"; }

private:
    platform::StreamSocket socket_;
    bool connected_ = false;
};

class PowerControl : public ::testing::Test {
protected:
    // Order matters here: the server must be started before its slave path exists for the
    // PtyClient, and start(path) returns an empty string only when the control channel is
    // listening.
    void SetUp() override {
        PtyServerOptions options;
        // Tells the test when the sensor has taken in a request.
        options.log = [this](const std::string& line) {
            // rfind from position 0 tests only the prefix, so only lines that start with
            // "received" count, one per request frame the sensor took in.
            if (line.rfind("received", 0) != 0) return;
            std::lock_guard lock(mutex_);
            ++framesSeen_;
            changed_.notify_all();
        };
        // The server and the control channel share one model, so a power command on the channel
        // acts on the sensor that the pty serves.
        server = std::make_unique<PtySensorServer>(model, options);
        ASSERT_EQ(server->start(), 0);
        sensor = std::make_unique<PtyClient>(server->slavePath());
        ASSERT_TRUE(sensor->isOpen());
        ASSERT_EQ(control.start(path), "");
    }

    // Returns whatever bytes arrived, up to replyLength, before within runs out; a test passes a
    // short within when it expects no reply.
    Bytes ask(const Bytes& request, std::size_t replyLength, std::chrono::milliseconds within = kWait) {
        EXPECT_EQ(sensor->send(request), static_cast<ssize_t>(request.size()));
        return sensor->receive(replyLength, within);
    }

    // False when count is not reached within kWait; the predicate also covers frames logged before
    // the wait begins.
    bool waitForFrames(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kWait, [&] { return framesSeen_ >= count; });
    }

    // First, so that they outlive the server whose log reaches them.
    std::mutex mutex_;
    std::condition_variable changed_;
    // Frames seen since SetUp, over the whole test; read and written only under mutex_.
    int framesSeen_ = 0;

    testsupport::TempDir dir;
    // Members are initialized in declaration order, so dir must come before path, which names a
    // file inside it.
    const std::string path = dir.file("sensor.control");
    std::shared_ptr<SensorModel> model = std::make_shared<SensorModel>();
    std::unique_ptr<PtySensorServer> server;
    std::unique_ptr<PtyClient> sensor;
    // Declared last, the control server is destroyed first, before the sensor client, the pty
    // server and the model it holds.
    PowerControlServer control{model};
};

TEST_F(PowerControl, OffSilencesTheSensorAndOnRestartsIt) {
    ASSERT_EQ(ask(programmingRequest(), 2), kAckReply);
    ASSERT_TRUE(model->inProgrammingMode());
    const int cyclesBefore = model->powerCycles();

    Control channel(path);
    ASSERT_TRUE(channel.connected());
    EXPECT_EQ(channel.ask("OFF\n"), "OK");
    // 300 ms is enough to show silence without waiting the full kWait.
    EXPECT_EQ(ask(getRequest(0x1A), 6, 300ms), kNoReply);
    // The one request counted is the programming request; the get sent while the supply was off is
    // not heard.
    EXPECT_EQ(model->requestsReceived(), 1) << "a request heard without supply";

    // Lower case and a trailing CR are both accepted.
    EXPECT_EQ(channel.ask("on\r\n"), "OK");
    EXPECT_EQ(model->powerCycles(), cyclesBefore + 1);
    EXPECT_FALSE(model->inProgrammingMode());
    EXPECT_EQ(ask(programmingRequest(), 2), kAckReply);
    EXPECT_EQ(ask(getRequest(0x1A), 6), kFieldValue);
}

TEST_F(PowerControl, AnswersEachLineOfAConnection) {
    Control channel(path);
    ASSERT_TRUE(channel.connected());
    // Five lines in one send: "Off" matches without regard to case, while "reboot", the empty line
    // and "ON " with its trailing space are all unknown.
    ASSERT_TRUE(channel.send("Off\nreboot\r\n\nON \nON\n"));
    EXPECT_EQ(channel.answer(), "OK");
    EXPECT_EQ(channel.answer(), "ERROR unknown command");
    EXPECT_EQ(channel.answer(), "ERROR unknown command");
    EXPECT_EQ(channel.answer(), "ERROR unknown command");
    EXPECT_EQ(channel.answer(), "OK");
    // RTS low is the supply on, and one OFF followed by one ON counts a single power cycle.
    EXPECT_FALSE(model->rts());
    EXPECT_EQ(model->powerCycles(), 1);

    // A 1000-character line is still answered, as unknown.
    EXPECT_EQ(channel.ask(std::string(1000, 'O') + "\n"), "ERROR unknown command");
}

TEST_F(PowerControl, ServesConnectionsInTurnAndForgetsAHalfLine) {
    {
        Control leaving(path);
        ASSERT_TRUE(leaving.send("OF"));
    }
    {
        Control next(path);
        // Had the leftover "OF" been joined to this "F", the line would be OFF and RTS would be
        // high.
        EXPECT_EQ(next.ask("F\n"), "ERROR unknown command") << "the half line of the client before";
        EXPECT_FALSE(model->rts());
        EXPECT_EQ(next.ask("OFF\n"), "OK");
    }
    Control last(path);
    EXPECT_EQ(last.ask("ON\n"), "OK");
    EXPECT_EQ(model->powerCycles(), 1);
}

TEST_F(PowerControl, AReplyOnItsWayIsLostWithTheSupply) {
    FaultSettings faults;
    faults.replyDelayMs = 600000;
    faults.delayedFields = {0x1B};
    model->setFaults(faults);
    ASSERT_EQ(ask(programmingRequest(), 2), kAckReply);
    ASSERT_EQ(sensor->send(getRequest(0x1B)), 3);
    // Two frames: the programming request and the get of field 0x1B, whose reply is now held back
    // by the delay.
    ASSERT_TRUE(waitForFrames(2));

    Control channel(path);
    EXPECT_EQ(channel.ask("OFF\n"), "OK");
    EXPECT_EQ(channel.ask("ON\n"), "OK");
    // Had the late reply survived, this one would wait behind it.
    EXPECT_EQ(ask(programmingRequest(), 2), kAckReply);
}

TEST_F(PowerControl, StopRemovesTheSocketFile) {
    ASSERT_TRUE(std::filesystem::is_socket(path));
    control.stop();
    EXPECT_FALSE(std::filesystem::exists(path));
    // With the file gone, a new client cannot connect.
    EXPECT_FALSE(Control(path).connected());
}

// A socket file with no listener is replaced, a live one is refused as "in use", a regular file is
// refused and left as it was, and an over-long name is refused.
TEST(PowerControlStart, ReplacesOnlyAStaleSocket) {
    testsupport::TempDir dir;
    auto model = std::make_shared<SensorModel>();

    const std::string stale = dir.file("stale.control");
    testsupport::TestListener::unixAt(stale);  // closed at once: its file stays behind
    ASSERT_TRUE(std::filesystem::is_socket(stale));
    PowerControlServer first(model);
    ASSERT_EQ(first.start(stale), "");
    EXPECT_EQ(Control(stale).ask("OFF\n"), "OK");

    PowerControlServer second(model);
    EXPECT_NE(second.start(stale).find("in use"), std::string::npos);
    // The refused second start left the first server listening on the same file.
    EXPECT_EQ(Control(stale).ask("ON\n"), "OK") << "the first server lost its socket";

    const std::string file = dir.write("settings.txt", "keep me\n");
    PowerControlServer third(model);
    const std::string error = third.start(file);
    EXPECT_NE(error.find("is not a socket"), std::string::npos) << error;
    // stop on a server whose start failed must not touch the file at that path.
    third.stop();
    EXPECT_EQ(testsupport::TempDir::read(file), "keep me\n");

    // 200 characters plus the directory are more than a Unix socket address can hold.
    EXPECT_NE(third.start(dir.file(std::string(200, 'x'))).find("too long"), std::string::npos);
}

}  // namespace
}  // namespace simulator
