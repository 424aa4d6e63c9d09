// Opening and closing, bringing online, power cycles, the lost line and
// demonstration mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <thread>

#include "basekit/runtime_class.h"
#include "device_fixture.h"
#include "platform/main_window_poster.h"
#include "platform/message_box.h"
#include "platform/testing/temp_dir.h"

using testsupport::TempDir;

using Bytes = std::vector<uint8_t>;

namespace {
// Counts writes equal to the whole frame; a frame inside a longer write is not counted.
int countFrames(const std::vector<Bytes>& writes, const Bytes& frame) {
    return static_cast<int>(std::count(writes.begin(), writes.end(), frame));
}
// The bring-online frame; counting it shows how many a sequence sent.
const Bytes kProgFrame{0x57, 0x40, 0x50, 0x52, 0x4F, 0x47, 0x0D};

// Records message boxes instead of showing them.
struct MessageBoxRecorder {
    // Answers every box with kIdOk and keeps its text; the destructor installs an empty handler
    // again.
    MessageBoxRecorder() {
        platform::installMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            texts.push_back(text);
            return platform::kIdOk;
        });
    }
    ~MessageBoxRecorder() { platform::installMessageBoxHandler({}); }
    std::vector<std::string> texts;
};
}  // namespace

using DeviceLifecycle = DeviceFixture;

// The class record creates the device from its name alone. A fresh device reports unit class 14
// and a zero field table.
TEST_F(DeviceLifecycle, IsCreatedByClassNameWithItsUnitAndLineSettings) {
    const RuntimeClass* record = RuntimeClass::fromName("TavrixAnalogSerialDevice");
    ASSERT_NE(record, nullptr);
    std::unique_ptr<BaseObject> object(record->CreateObject());
    auto* created = dynamic_cast<TavrixAnalogSerialDevice*>(object.get());
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->GetRuntimeClass()->isDerivedFrom(&GenericSerialDevice::classGenericSerialDevice));
    EXPECT_EQ(created->init(""), 1);
    EXPECT_EQ(created->getUnit()->getUnitClass(), 14);
    EXPECT_EQ(created->getDataElement(0x1A), 0);
}

// Closing an unopened device succeeds. COM250 has no registered port: with a last argument of 0
// the failure is silent, and with 1 it shows one message box. Once the device is open on COM9, a
// second openPort returns 1 without switching to COM250. After open, RTS is off and the reply time
// is 250 ms.
TEST_F(DeviceLifecycle, OpenAndCloseFollowTheirRules) {
    MessageBoxRecorder boxes;
    EXPECT_EQ(device.closePort(), 1) << "closing a closed device succeeds";
    EXPECT_EQ(device.openPort("COM250", 4800, 0), 0);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(device.openPort("COM250", 4800, 1), 0);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Unable to open COM250 for TavrixAnalogSerialDevice. Error = 2");

    EXPECT_EQ(device.openPort("_COM9", 4800, 1), 1) << "a leading underscore is dropped";
    EXPECT_EQ(device.openPort("COM250", 4800, 1), 1) << "an open device stays as it is";
    EXPECT_EQ(model->rts(), false);
    EXPECT_EQ(wire.timeouts().readTotalConstant, 250u);
    EXPECT_EQ(device.closePort(), 1);
    EXPECT_FALSE(device.isPortOpen());
    // The device-namespace prefix is accepted, and no further box appears.
    EXPECT_EQ(device.openPort("\\\\.\\COM9", 4800, 1), 1);
    EXPECT_EQ(boxes.texts.size(), 1u);
}

// Five attempts send 35 frames, so each attempt sends 7, and the default of -1 makes three
// attempts (21 frames). With inQTX__ at 0, each of those three attempts also cycles the power
// once. The reply time is back at 250 ms afterwards.
TEST_F(DeviceLifecycle, BringOnlineMakesTheRequestedNumberOfAttemptsAgainstASilentSensor) {
    open();
    model->setFaults(silentSensor());
    struct Case {
        int inQtx, attempts, frames, powerCycles;
    };
    const Case cases[] = {{1, -1, 21, 0}, {1, 5, 35, 0}, {0, -1, 21, 3}};
    for (const auto& c : cases) {
        TavrixAnalogSerialDevice::inQTX__ = c.inQtx;
        wire.clearWrites();
        const int cyclesBefore = model->powerCycles();
        EXPECT_EQ(run([&] { return device.postBringOnline(c.attempts); }), 0);
        EXPECT_EQ(countFrames(wire.writes(), kProgFrame), c.frames) << c.attempts;
        EXPECT_EQ(model->powerCycles() - cyclesBefore, c.powerCycles);
    }
    EXPECT_EQ(wire.timeouts().readTotalConstant, 250u);
}

// Against a live sensor the first attempt succeeds, with one frame and one power cycle. The model
// stays in programming mode until postCyclePower takes it out.
TEST_F(DeviceLifecycle, BringOnlineStopsAtTheFirstAcknowledgement) {
    open();
    TavrixAnalogSerialDevice::inQTX__ = 0;
    EXPECT_EQ(run([&] { return device.postBringOnline(-1); }), 1);
    EXPECT_EQ(countFrames(wire.writes(), kProgFrame), 1);
    EXPECT_EQ(model->powerCycles(), 1);
    EXPECT_TRUE(model->inProgrammingMode());
    EXPECT_EQ(run([&] { return device.postCyclePower(); }), 1);
    EXPECT_EQ(model->powerCycles(), 2);
    EXPECT_FALSE(model->inProgrammingMode());
}

TEST_F(DeviceLifecycle, ConcurrentPostsNeverMakeTwoRequests) {
    open();
    bringOnlineAndRelease();
    // A slow sensor keeps each request pending long enough for every
    // poster to try while it is.
    simulator::FaultSettings slow;
    slow.replyDelayMs = 200;
    model->setFaults(slow);
    // Four threads try to post for 100 ms in each round, while one request takes at least 200 ms.
    // So exactly one post per round may be accepted, giving one wire frame and one result per
    // round.
    const int rounds = 5;
    for (int round = 0; round < rounds; ++round) {
        std::atomic<int> accepted{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> posters;
        for (int t = 0; t < 4; ++t)
            posters.emplace_back([&, t] {
                while (!go) std::this_thread::yield();
                // Keep trying for a while, as callers do: the busy flag of
                // the last round may still be clearing.
                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
                while (std::chrono::steady_clock::now() < until) {
                    accepted += device.postRead(static_cast<uint8_t>(0x19 + t));
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
        go = true;
        for (auto& p : posters) p.join();
        EXPECT_EQ(accepted.load(), 1);
        // Each round waits for its result before the next round starts.
        ASSERT_TRUE(resultArrived.wait(5000));
    }
    EXPECT_EQ(wire.writes().size(), static_cast<std::size_t>(rounds));
    std::lock_guard lock(mutex);
    EXPECT_EQ(results.size(), static_cast<std::size_t>(rounds));
}

TEST_F(DeviceLifecycle, TheDeviceIsBusyUntilTheCallbackReturnsAndThenFreeForTheNextPost) {
    open();
    bringOnlineAndRelease();
    platform::Event entered(false), leave(false);
    std::atomic<int> postedFromCallback{-1};
    // The callback tries to post while its own result is being reported. It then blocks until
    // leave is set, which keeps the device busy.
    Callback holding([&](long) {
        postedFromCallback = device.postRead(0x1A);
        entered.set();
        leave.wait(5000);
    });
    device.uponDataArrival(&holding);
    // The release's result has arrived, but its callback may not have
    // returned yet.
    ASSERT_TRUE(device.waitUntilFree(5000));
    ASSERT_EQ(device.postRead(0x19), 1);
    ASSERT_TRUE(entered.wait(5000));
    EXPECT_EQ(postedFromCallback.load(), 0) << "the result being reported is still the device's request";
    EXPECT_FALSE(device.waitUntilFree(20));
    EXPECT_EQ(device.postRead(0x1A), 0);
    leave.set();
    EXPECT_TRUE(device.waitUntilFree(5000));
    // The fixture's callback is restored so run() receives the next result.
    device.uponDataArrival(&callback);
    EXPECT_EQ(read(0x1A), 1);
}

// A second thread snapshots and clears the log throughout 50 reads. Each line it sees must start
// with TX: or RX:, so no line is seen torn or mixed.
TEST_F(DeviceLifecycle, LogCanBeReadAndEmptiedWhileTheWorkerAppends) {
    open();
    bringOnlineAndRelease();
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            auto lines = device.getCommunicationsLog()->snapshot();
            for (const auto& l : lines) ASSERT_TRUE(l.rfind("TX: ", 0) == 0 || l.rfind("RX: ", 0) == 0) << l;
            device.getCommunicationsLog()->clear();
        }
    });
    for (int i = 0; i < 50; ++i) EXPECT_EQ(read(0x1A), 1);
    done = true;
    reader.join();
}

// After disconnect the read fails. The device marks the link missing, posts 0x463 to the main
// window and logs error 5 from both the purge and the write. Reopening after reconnect clears the
// mark.
TEST_F(DeviceLifecycle, ALostLineIsMarkedMissingAndReportedToTheMainWindow) {
    std::atomic<int> posted{0};
    std::atomic<unsigned> message{0};
    platform::installMainWindowPoster([&](unsigned m, uintptr_t, intptr_t) {
        message = m;
        ++posted;
    });
    open();
    bringOnlineAndRelease();
    EXPECT_EQ(device.isCommMissing(), 0);
    wire.disconnect();
    EXPECT_EQ(read(0x1A), 0);
    EXPECT_EQ(device.isCommMissing(), 1);
    EXPECT_GE(posted.load(), 1);
    EXPECT_EQ(message.load(), 0x463u);
    const auto log = logLines();
    EXPECT_NE(std::find(log.begin(), log.end(), "Error in PurgeComm. Error = 5"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Error in WriteFile. Error = 5"), log.end());
    platform::installMainWindowPoster({});

    wire.reconnect();
    device.closePort();
    open();
    EXPECT_EQ(device.isCommMissing(), 0) << "a successful open clears the mark";
}

TEST_F(DeviceLifecycle, CloseEndsTheWorkerEvenInTheMiddleOfALongSequence) {
    open();
    model->setFaults(silentSensor());
    // With inQTX__ at 0, each attempt also cycles the power, so ten attempts against silence run
    // long; close must cut the sequence short within 3 s.
    TavrixAnalogSerialDevice::inQTX__ = 0;
    ASSERT_EQ(device.postBringOnline(10), 1);  // about 15 s against a silent sensor
    platform::Event(false).wait(200);
    const double ms = millisecondsOf([&] { EXPECT_EQ(device.closePort(), 1); });
    EXPECT_LT(ms, 3000);
    EXPECT_FALSE(device.isPortOpen());
    {
        // The cut-short request reported its failure.
        std::lock_guard lock(mutex);
        EXPECT_EQ(results, std::deque<long>{0});
        results.clear();
        // The event is reset so run() below waits for the new result, not this stale one.
        resultArrived.reset();
    }
    open();  // and the device can be used again
    model->setFaults({});
    EXPECT_EQ(run([&] { return device.postBringOnline(1); }), 1);
}

// The file is chosen before open, so com0 opens no serial device, and bringing online succeeds
// without a line. 0x0001E240 reads as 123456. The missing 0x4A still succeeds: the table keeps 42
// and an all-ones line is appended. 1500 is written in place as 000005DC. Only file reads and
// writes appear in the log; bringing online and the power cycle log nothing.
TEST_F(DeviceLifecycle, DemonstrationModePlaysTheFile) {
    TempDir dir;
    const std::string file = dir.write("demo.txt", "1A:000003E8\r\n19:0001E240\r\n");
    device.setDemoMode(1, file);
    ASSERT_EQ(device.openPort("\\\\.\\com0", 4800, 1), 1);
    EXPECT_TRUE(device.openedDevicePath().empty());
    EXPECT_EQ(run([&] { return device.postBringOnline(-1); }), 1);
    ASSERT_EQ(read(0x19), 1);
    EXPECT_EQ(device.getDataElement(0x19), 123456);
    device.putDataElement(0x4A, 42);
    EXPECT_EQ(read(0x4A), 1) << "a missing field still reads successfully";
    EXPECT_EQ(device.getDataElement(0x4A), 42);
    EXPECT_EQ(write(0x1A, 1500), 1);
    EXPECT_EQ(run([&] { return device.postCyclePower(); }), 1);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"Demo Mode Read: 19:0001E240", "Demo Mode Read: 4A:FFFFFFFF",
                                                    "Demo File Write: 1A:000005DC"}));
    device.closePort();
    EXPECT_EQ(TempDir::read(file), "1A:000005DC\r\n19:0001E240\r\n4A:FFFFFFFF\r\n");
}

// In demonstration mode the port name plays no part: a missing file fails the open, and the box
// names the file and error 2.
TEST_F(DeviceLifecycle, DemonstrationModeWithoutItsFileFailsToOpen) {
    MessageBoxRecorder boxes;
    device.setDemoMode(1, "/nonexistent/demo.txt");
    EXPECT_EQ(device.openPort("COM0", 4800, 1), 0);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Unable to open TavrixAnalogSerialDevice demo file '/nonexistent/demo.txt'. Error = 2");
}

// Every kind of post is refused both before the first open and after a close.
TEST_F(DeviceLifecycle, PostsToADeviceWithoutAnOpenPortAreRefusedAndNeverServedLater) {
    const std::vector<std::function<int()>> posts{
        [&] { return device.postRead(0x19); },         [&] { return device.postWrite(0x1E); },
        [&] { return device.postBringOnline(1); },     [&] { return device.postCyclePower(); },
        [&] { return device.postDownloadFirmware("firmware.txt"); },
    };
    for (const auto& post : posts) EXPECT_EQ(post(), 0) << "never opened";
    open();
    device.closePort();
    for (const auto& post : posts) EXPECT_EQ(post(), 0) << "closed";

    open();
    // The power cycle sends no frame here, so any frame on the wire would come from a refused
    // request served late. The queue is empty once run() has taken the cycle's own result.
    EXPECT_EQ(run([&] { return device.postCyclePower(); }), 1);
    EXPECT_TRUE(wire.writes().empty()) << "a refused request is never served by a later open";
    std::lock_guard lock(mutex);
    EXPECT_TRUE(results.empty());
}

namespace {
// A line whose every write stops after `through` bytes and returns `error`
// (0: a write time-out, which reports no error code); nothing ever answers.
class BrokenWriteLine : public platform::SerialLine {
public:
    // Every write claims min(n, through) bytes written and returns error. Reads always return
    // nothing, so no request is ever answered.
    BrokenWriteLine(std::size_t through, int error) : through_(through), error_(error) {}
    int applySettings(const platform::LineSettings&) override { return 0; }
    int setBufferSizes(std::size_t, std::size_t) override { return 0; }
    int setTimeouts(const platform::CommTimeouts&) override { return 0; }
    int purge() override { return 0; }
    int setRts(bool) override { return 0; }
    int write(const uint8_t*, std::size_t n, std::size_t& written) override {
        written = std::min(n, through_);
        return error_;
    }
    int read(uint8_t*, std::size_t, std::size_t& received) override {
        received = 0;
        return 0;
    }
    void cancel() override {}
    std::string devicePath() const override { return "broken write line"; }

private:
    const std::size_t through_;
    const int error_;
};
}  // namespace

// A read sends a 3-byte frame, of which the line takes 1. With EIO the failure is logged with its
// error number, the link is marked missing and the lost-link message is posted once. With 0, a
// short write, only the byte counts are logged and the link stays. Either way the empty receive is
// logged as RX: .
TEST_F(DeviceLifecycle, AWriteThatFailsPartWayIsALostLinkAndAShortWriteIsNot) {
    constexpr unsigned kBrokenCom = 11;
    struct Case {
        int error;
        std::string logged;
        int missing;
    };
    const Case cases[] = {
        {EIO, "Error in WriteFile. Error = 5", 1},
        {0, "Incorrect byte count in WriteFile. Buffer Size = 3, Wrote = 1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        std::atomic<int> lostLinkPosts{0};
        platform::installMainWindowPoster([&](unsigned m, uintptr_t, intptr_t) {
            if (m == lostLinkMessage) ++lostLinkPosts;
        });
        // Each open of COM11 builds a fresh broken line carrying this case's error.
        platform::registerInProcessPort(kBrokenCom, [error = c.error](int&) -> std::unique_ptr<platform::SerialLine> {
            return std::make_unique<BrokenWriteLine>(1, error);
        });
        ASSERT_EQ(device.openPort("COM11", 4800, 0), 1);
        device.getCommunicationsLog()->clear();
        EXPECT_EQ(read(0x1A), 0);
        EXPECT_EQ(logLines(), (std::vector<std::string>{c.logged, "RX: "}));
        EXPECT_EQ(device.isCommMissing(), c.missing);
        EXPECT_EQ(lostLinkPosts.load(), c.missing);
        device.closePort();
        platform::unregisterInProcessPort(kBrokenCom);
        platform::installMainWindowPoster({});
    }
}

namespace {
// Whether this process holds `path` open.
bool heldOpen(const std::string& path) {
    // Compares the canonical path with the target of each /proc/self/fd link. Errors are ignored,
    // so an unreadable entry simply does not match.
    const auto target = std::filesystem::canonical(path);
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ignored))
        if (std::filesystem::read_symlink(entry.path(), ignored) == target) return true;
    return false;
}
}  // namespace

TEST_F(DeviceLifecycle, DemonstrationModeChangesOnlyAtTheNextOpen) {
    TempDir dir;
    const std::string file = dir.write("demo.txt", "19:0001E240\r\n");
    model->setField(0x19, 778899);

    // Opened on the line: a switch to the file waits for the next open.
    open();
    bringOnlineAndRelease();
    device.setDemoMode(1, file);
    // The file was chosen while open on the line, so this read still goes out as a Get frame and
    // returns the model's 778899.
    ASSERT_EQ(read(0x19), 1);
    EXPECT_EQ(device.getDataElement(0x19), 778899);
    EXPECT_EQ(wire.writes(), (std::vector<Bytes>{{0x52, 0x19, 0x0D}}));
    device.closePort();
    // COM0 now opens the file, so 0x19 reads 123456.
    ASSERT_EQ(device.openPort("COM0", 4800, 0), 1);
    ASSERT_EQ(read(0x19), 1);
    EXPECT_EQ(device.getDataElement(0x19), 123456);

    // Opened on the file: a switch to the line waits as well, and closing
    // closes the file that was opened.
    device.setDemoMode(0, "");
    // Zeroing the table shows that the next read still comes from the file.
    device.putDataElement(0x19, 0);
    ASSERT_EQ(read(0x19), 1);
    EXPECT_EQ(device.getDataElement(0x19), 123456);
    device.closePort();
    EXPECT_FALSE(heldOpen(file));
    open();
    ASSERT_EQ(run([&] { return device.postBringOnline(-1); }), 1);
    EXPECT_FALSE(heldOpen(file));
    // Back on the line, bringing online sends a single frame, and the file stays closed.
    EXPECT_EQ(countFrames(wire.writes(), kProgFrame), 1);
}
