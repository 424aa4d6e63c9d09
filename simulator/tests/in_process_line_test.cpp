// The in-process line: timeouts as a real line keeps them, purge, a vanished
// line, cancel, and 4800-baud timing. Time bounds are generous on purpose:
// they only tell "returned at once" from "waited for the timeout".
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>

#include "sensor_frames.h"
#include "simulator/in_process_line.h"

namespace simulator {
namespace {

using namespace simulator::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Each test gets a model and a line on it. The controller sees the line's writes, purges and
// timeouts from the side of the wire.
class InProcessLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        bringOnline(*model, true);
        line.setTimeouts(timeouts(250));
    }

    // readTotalMultiplier 1 adds 1 ms for each byte asked for: reading 6 bytes with a total of 200
    // allows 206 ms, the bound SilentSensorCostsTheTotalTimeout checks.
    static platform::CommTimeouts timeouts(uint32_t totalMs, uint32_t intervalMs = 100) {
        platform::CommTimeouts t;
        t.readInterval = intervalMs;
        t.readTotalMultiplier = 1;
        t.readTotalConstant = totalMs;
        return t;
    }

    // The written count is checked only on success; the error code goes back to the test.
    int send(const Bytes& bytes) {
        std::size_t written = 0;
        const int e = line.write(bytes.data(), bytes.size(), written);
        if (e == 0) {
            EXPECT_EQ(written, bytes.size());
        }
        return e;
    }

    // Reads up to n bytes; returns them and stores the time the read took.
    Bytes receive(std::size_t n, int* error = nullptr) {
        // Trimmed to what arrived, so a silent line gives an empty result.
        Bytes buffer(n);
        std::size_t received = 0;
        const auto start = Clock::now();
        const int e = line.read(buffer.data(), n, received);
        took = Clock::now() - start;
        // With an error pointer the test judges the code itself; without one, any error fails the
        // test here.
        if (error) {
            *error = e;
        } else {
            EXPECT_EQ(e, 0);
        }
        buffer.resize(received);
        return buffer;
    }

    // The declaration order matters: line is built from model, and controller from line.
    std::shared_ptr<SensorModel> model = std::make_shared<SensorModel>();
    InProcessLine line{model};
    InProcessLine::Controller controller = line.controller();
    Clock::duration took{};
};

// The read is given 5 s, so finishing under 2 s shows it returned when the reply came and did not
// wait for the timeout.
TEST_F(InProcessLineTest, ReadReturnsAsSoonAsTheReplyIsThere) {
    line.setTimeouts(timeouts(5000));
    ASSERT_EQ(send(getRequest(0x1A)), 0);
    EXPECT_EQ(receive(6), valueReply(1000));
    EXPECT_LT(took, 2s);
    EXPECT_EQ(controller.writes(), std::vector<Bytes>{getRequest(0x1A)});
}

TEST_F(InProcessLineTest, SilentSensorCostsTheTotalTimeout) {
    FaultSettings f;
    f.silent = true;
    model->setFaults(f);
    line.setTimeouts(timeouts(200));
    ASSERT_EQ(send(getRequest(0x1A)), 0);
    EXPECT_EQ(receive(6), kNoReply);
    EXPECT_GE(took, 206ms);
    EXPECT_LT(took, 3s);
}

// Three bytes come at once and the fourth never comes, so the 100 ms interval ends the read long
// before the 1506 ms total.
TEST_F(InProcessLineTest, ShortReplyEndsAtTheIntervalTimeout) {
    FaultSettings f;
    f.shortFields = {0x1A};
    model->setFaults(f);
    line.setTimeouts(timeouts(1500, 100));
    ASSERT_EQ(send(getRequest(0x1A)), 0);
    EXPECT_EQ(receive(6), (Bytes{0x06, 0x00, 0x00}));
    EXPECT_GE(took, 100ms);
    EXPECT_LT(took, 1200ms);
}

// Asking for 12 bytes but getting only the first 6, because the 800 ms gap after them exceeds the
// 100 ms interval.
TEST_F(InProcessLineTest, GapLongerThanTheIntervalEndsTheRead) {
    // Two requests in one write; the second reply comes 800 ms after the first.
    FaultSettings f;
    f.replyDelayMs = 800;
    f.delayedFields = {0x1B};
    model->setFaults(f);
    line.setTimeouts(timeouts(5000, 100));
    Bytes both = getRequest(0x1A);
    const Bytes second = getRequest(0x1B);
    both.insert(both.end(), second.begin(), second.end());
    ASSERT_EQ(send(both), 0);
    EXPECT_EQ(receive(12), valueReply(1000));
    EXPECT_LT(took, 700ms);
    EXPECT_EQ(receive(6), valueReply(283000));  // the late reply is not lost
}

TEST_F(InProcessLineTest, LateReplyArrivesWithinTheTotalTimeout) {
    FaultSettings f;
    f.replyDelayMs = 150;
    model->setFaults(f);
    line.setTimeouts(timeouts(3000));
    // The delay counts from the request's arrival, so from before the send.
    const auto sentBefore = Clock::now();
    ASSERT_EQ(send(getRequest(0x1A)), 0);
    EXPECT_EQ(receive(6), valueReply(1000));
    EXPECT_GE(Clock::now() - sentBefore, 150ms);
}

// The first reply has already arrived and is dropped, while the delayed 0x1B reply arrives after
// the purge and is the one read.
TEST_F(InProcessLineTest, PurgeDropsWhatHasArrivedOnly) {
    ASSERT_EQ(send(getRequest(0x1A)), 0);  // arrives at once
    FaultSettings f;
    f.replyDelayMs = 300;
    f.delayedFields = {0x1B};
    model->setFaults(f);
    ASSERT_EQ(send(getRequest(0x1B)), 0);  // still on its way during the purge
    ASSERT_EQ(line.purge(), 0);
    EXPECT_EQ(controller.purges(), 1);
    line.setTimeouts(timeouts(3000));
    EXPECT_EQ(receive(6), valueReply(283000));
}

// If the three bytes of the Set survived the purge, the Get would be read as the rest of that
// frame and get no value reply.
TEST_F(InProcessLineTest, PurgeDropsAPartlySentFrame) {
    const Bytes set = setRequest(0x1E, 5);
    ASSERT_EQ(send(Bytes(set.begin(), set.begin() + 3)), 0);
    ASSERT_EQ(line.purge(), 0);
    ASSERT_EQ(send(getRequest(0x1A)), 0);
    EXPECT_EQ(receive(6), valueReply(1000));
}

// written starts at 99 to prove a failed write sets it to 0. Each call fails with EIO, RTS never
// reaches the model, and after reconnecting only the later successful write is recorded.
TEST_F(InProcessLineTest, VanishedLineFailsWithEio) {
    controller.disconnect();
    std::size_t written = 99;
    const Bytes get = getRequest(0x1A);
    EXPECT_EQ(line.write(get.data(), get.size(), written), EIO);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(line.purge(), EIO);
    EXPECT_EQ(line.setRts(true), EIO);
    EXPECT_FALSE(model->rts());
    int error = 0;
    receive(6, &error);
    EXPECT_EQ(error, EIO);

    controller.reconnect();
    ASSERT_EQ(send(get), 0);
    EXPECT_EQ(receive(6), valueReply(1000));
    EXPECT_EQ(controller.writes().size(), 1u);
}

// Raising RTS and then lowering it counts as one power cycle and leaves the sensor out of
// programming mode.
TEST_F(InProcessLineTest, RtsReachesTheSensor) {
    ASSERT_EQ(line.setRts(true), 0);
    EXPECT_TRUE(model->rts());
    ASSERT_EQ(line.setRts(false), 0);
    EXPECT_EQ(model->powerCycles(), 1);
    EXPECT_FALSE(model->inProgrammingMode());
}

TEST_F(InProcessLineTest, SettingsAreKeptForTheController) {
    EXPECT_EQ(line.applySettings(platform::LineSettings{}), 0);
    EXPECT_EQ(line.setBufferSizes(1024, 1024), 0);
    platform::CommTimeouts t;
    t.readInterval = 100;
    t.readTotalMultiplier = 1;
    t.readTotalConstant = 2000;
    t.writeTotalMultiplier = 1;
    t.writeTotalConstant = 4000;
    ASSERT_EQ(line.setTimeouts(t), 0);
    const auto seen = controller.timeouts();
    EXPECT_EQ(seen.readTotalConstant, 2000u);
    EXPECT_EQ(seen.writeTotalConstant, 4000u);
    EXPECT_EQ(seen.readInterval, 100u);
}

// An empty CommTimeouts gives a read with no timeout. waitForBlockedRead makes sure the read is
// waiting before the test acts, so each wake-up cause is tested against a read that is already
// blocked.
class BlockedRead : public InProcessLineTest {
protected:
    // A read without any timeout, which only bytes, a vanished line or
    // cancel end; started on its own thread and waited for until it blocks.
    std::future<int> startBlockedRead() {
        line.setTimeouts(platform::CommTimeouts{});
        auto result = std::async(std::launch::async, [this] {
            uint8_t buffer[6];
            std::size_t received = 0;
            return line.read(buffer, sizeof buffer, received);
        });
        EXPECT_TRUE(controller.waitForBlockedRead(10000));
        return result;
    }
};

// After cancel the line stays failed: a later write also returns ECANCELED.
TEST_F(BlockedRead, CancelWakesItAndLaterCallsFail) {
    auto result = startBlockedRead();
    line.cancel();
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(result.get(), ECANCELED);
    std::size_t written = 0;
    const Bytes get = getRequest(0x1A);
    EXPECT_EQ(line.write(get.data(), get.size(), written), ECANCELED);
}

TEST_F(BlockedRead, VanishingLineWakesIt) {
    auto result = startBlockedRead();
    controller.disconnect();
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(result.get(), EIO);
}

TEST_F(BlockedRead, ReplyWakesIt) {
    auto result = startBlockedRead();
    ASSERT_EQ(send(getRequest(0x1A)), 0);
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(result.get(), 0);
}

// Only a lower bound is checked, because scheduling can add time but never take it away.
TEST(InProcessLineTiming, GetExchangeTakesNineByteTimes) {
    auto model = std::make_shared<SensorModel>();
    bringOnline(*model, false);
    InProcessLine line(model, true);
    platform::CommTimeouts t;
    t.readInterval = 100;
    t.readTotalConstant = 5000;
    line.setTimeouts(t);
    const Bytes get = getRequest(0x1A);
    std::size_t written = 0;
    uint8_t buffer[6];
    std::size_t received = 0;
    const auto start = Clock::now();
    ASSERT_EQ(line.write(get.data(), get.size(), written), 0);
    ASSERT_EQ(line.read(buffer, 6, received), 0);
    const auto took = Clock::now() - start;
    EXPECT_EQ(Bytes(buffer, buffer + received), valueReply(1000));
    EXPECT_GE(took, 18ms);  // 3 + 6 bytes of 10 bits at 4800 baud: 18.75 ms
}

}  // namespace
}  // namespace simulator

namespace simulator {
namespace {

using namespace simulator::testing;

TEST(SimulatedPort, LinesOpenedByNameShareTheControllersWire) {
    constexpr unsigned kCom = 41;
    auto model = std::make_shared<SensorModel>();
    auto controller = registerSimulatedPort(kCom, model);
    int error = -1;
    auto first = platform::openSerialLine("COM41", error);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(error, 0);
    const Bytes request = programmingRequest();
    std::size_t written = 0;
    ASSERT_EQ(first->write(request.data(), request.size(), written), 0);
    EXPECT_EQ(controller.writes(), std::vector<Bytes>{request});
    EXPECT_TRUE(model->inProgrammingMode());

    controller.disconnect();
    EXPECT_EQ(first->write(request.data(), request.size(), written), EIO);
    EXPECT_EQ(platform::openSerialLine("\\\\.\\COM41", error), nullptr);
    EXPECT_EQ(error, ENOENT);

    controller.reconnect();
    // The first line is released before the port is opened again, so the purge seen by the
    // controller comes from the second line alone.
    first.reset();
    auto second = platform::openSerialLine("com41", error);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->purge(), 0);
    EXPECT_EQ(controller.purges(), 1);
    platform::unregisterInProcessPort(kCom);
}

}  // namespace
}  // namespace simulator
