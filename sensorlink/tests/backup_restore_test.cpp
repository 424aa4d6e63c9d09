#include "sensorlink/tavrix_analog_backup_restore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>

#include "device_fixture.h"
#include "sensorlink/backup_file.h"
#include "sensorlink/field_catalogue.h"
#include "platform/testing/temp_dir.h"

using testsupport::TempDir;

using Bytes = std::vector<uint8_t>;

namespace {
const char* kHeader = "~~~TAVRIXANALOG_BACKUP_FILE~~~";

std::string backupText(const std::function<int32_t(uint8_t)>& valueOf) {
    std::string text = std::string(kHeader) + "\r\n";
    for (uint8_t f : sensorlink::backupFieldSet()) {
        char line[32];
        std::snprintf(line, sizeof line, "%02X:%08X\r\n", f, static_cast<unsigned>(valueOf(f)));
        text += line;
    }
    return text;
}

// The fields of the Sets on the wire, in order.
std::vector<uint8_t> setFields(const std::vector<Bytes>& writes) {
    std::vector<uint8_t> fields;
    for (const auto& w : writes)
        if (w.size() == 7 && w[0] == 0x57) fields.push_back(w[1]);
    return fields;
}
}  // namespace

class BackupRestoreTest : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        open();
        bringOnlineAndRelease();
    }
    // Runs to the end and returns the error code.
    int runToEnd(TavrixAnalogBackupRestore& engine, int mode, const std::string& file) {
        EXPECT_EQ(engine.execute(mode, file), 0);
        while (!engine.isFinished()) platform::Event(false).wait(20);
        return engine.getLastError();
    }
    TempDir dir;
};

TEST_F(BackupRestoreTest, BackupWritesTheHeaderAndTheTwentySevenFieldsInOrder) {
    for (uint8_t f : sensorlink::backupFieldSet()) model->setField(f, -1000 * f);
    TavrixAnalogBackupRestore engine(&device);
    const std::string file = dir.file("sensor.bak");
    const std::string usersOwn = dir.write("sensor.bak.new", "a file of the user's own");
    EXPECT_EQ(runToEnd(engine, TavrixAnalogBackupRestore::kBackup, file), 0);
    EXPECT_EQ(TempDir::read(file), backupText([](uint8_t f) { return -1000 * f; }));
    EXPECT_EQ(TempDir::read(usersOwn), "a file of the user's own");
    EXPECT_EQ(engine.getStep(), 27);
    // The run gave the device's callback back.
    EXPECT_EQ(read(0x1A), 1);
}

TEST_F(BackupRestoreTest, RestoreWritesTheSetInOrderThenSavesToUserSpace) {
    const std::string file = dir.write("in.bak", backupText([](uint8_t f) { return 7 * f - 100; }));
    TavrixAnalogBackupRestore engine(&device);
    EXPECT_EQ(runToEnd(engine, TavrixAnalogBackupRestore::kRestore, file), 0);
    std::vector<uint8_t> expected = sensorlink::backupFieldSet();
    expected.push_back(0x44);
    EXPECT_EQ(setFields(wire.writes()), expected);
    for (uint8_t f : sensorlink::backupFieldSet()) EXPECT_EQ(model->userSpaceField(f), 7 * f - 100) << int(f);
    const auto outcome = engine.restoreOutcome();
    EXPECT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.fieldsWritten, 27u);
    EXPECT_FALSE(outcome.broughtOnline) << "the sensor was online";
}

TEST_F(BackupRestoreTest, RestoreOfAHeaderOnlyFileWritesTheTableAsItIs) {
    for (uint8_t f : sensorlink::backupFieldSet()) device.putDataElement(f, 3 * f);
    TavrixAnalogBackupRestore engine(&device);
    EXPECT_EQ(runToEnd(engine, TavrixAnalogBackupRestore::kRestore, dir.write("h.bak", std::string(kHeader) + "\r\n")),
              0);
    EXPECT_EQ(setFields(wire.writes()).size(), 28u);
    EXPECT_EQ(model->userSpaceField(0x1E), 3 * 0x1E);
}

// The engine reads with the one reader, whole, before anything goes to the
// sensor or into the field table: a damaged file writes no frame, and the
// engine tells what the reader found.
TEST_F(BackupRestoreTest, FilesThatAreNotBackupsOrCannotBeReadWriteNothing) {
    struct Case {
        std::string file;
        int error;
        const char* problem;  // part of fileProblem() with code 2
    };
    // A well-formed file, but longer than any parameter file can be.
    std::string huge = backupText([](uint8_t f) { return f; });
    while (huge.size() <= sensorlink::kMaxBackupFileBytes) huge += "01:00000001\r\n";
    const std::string valid = backupText([](uint8_t f) { return 0x5000 + f; });
    const Case cases[] = {
        {dir.write("lower.bak", "~~~tavrixanalog_backup_file~~~\r\n01:00000001\r\n"), 2, "its first line"},
        {dir.write("nocolon.bak", std::string(kHeader) + "\r\n01:00000001\r\nbroken line\r\n"), 2,
         "line 3 'broken line' is not FF:VVVVVVVV"},
        {dir.write("empty.bak", ""), 2, "it is empty"},
        {dir.write("twice.bak", valid + "05:00000001\r\n"), 2, "field 0x05 (DAC Gain - Chan 1) appears twice, in lines 6 and 29"},
        {dir.write("cut.bak", valid.substr(0, valid.size() - 6)), 2, "line 28 '1E:0000' is cut off"},
        {dir.write("serial.bak", valid + "19:00BC614E\r\n"), 2, "names field 0x19 (Serial Number)"},
        {dir.file("missing.bak"), 1, ""},
        {dir.file(""), 1, ""},  // a folder
        {dir.write("huge.bak", huge), 1, ""},
    };
    for (uint8_t f : sensorlink::backupFieldSet()) device.putDataElement(f, 0x77);
    TavrixAnalogBackupRestore engine(&device);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(runToEnd(engine, TavrixAnalogBackupRestore::kRestore, c.file), c.error);
        EXPECT_NE(engine.fileProblem().find(c.problem), std::string::npos) << engine.fileProblem();
        EXPECT_EQ(engine.fileProblem().empty(), c.error != 2);
    }
    EXPECT_TRUE(wire.writes().empty());
    for (uint8_t f : sensorlink::backupFieldSet()) EXPECT_EQ(device.getDataElement(f), 0x77) << "the table is as it was";
}

// A restore after the sensor may have restarted brings it online first: at
// once when the device knows (its line was opened anew), and after the
// first write went unheard when it could not know (the supply was switched
// off and on behind its back). Either way the file ends up stored.
TEST_F(BackupRestoreTest, ARestoreAfterARestartBringsTheSensorOnlineFirst) {
    const std::string file = dir.write("in.bak", backupText([](uint8_t f) { return 0x4000 + f; }));
    std::vector<uint8_t> everyField = sensorlink::backupFieldSet();
    everyField.push_back(0x44);
    const struct {
        const char* name;
        std::function<void()> restart;
        std::vector<uint8_t> before;  // the Sets before the restore's fields
    } cases[] = {
        {"the line opened anew",
         [&] {
             device.closePort();
             model->setRts(true);
             model->setRts(false);
             open();
         },
         {0x40, 0x41}},
        {"the supply switched off and on unseen",
         [&] {
             model->setRts(true);
             model->setRts(false);
         },
         {0x01, 0x01, 0x01, 0x40, 0x41}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.restart();
        ASSERT_FALSE(model->inProgrammingMode());
        wire.clearWrites();
        TavrixAnalogBackupRestore engine(&device);
        EXPECT_EQ(runToEnd(engine, TavrixAnalogBackupRestore::kRestore, file), 0);
        std::vector<uint8_t> expected = c.before;
        expected.insert(expected.end(), everyField.begin(), everyField.end());
        EXPECT_EQ(setFields(wire.writes()), expected);
        EXPECT_TRUE(engine.restoreOutcome().broughtOnline);
        EXPECT_EQ(engine.restoreOutcome().fieldsWritten, 27u);
        for (uint8_t f : sensorlink::backupFieldSet()) EXPECT_EQ(model->userSpaceField(f), 0x4000 + f) << int(f);
        EXPECT_FALSE(device.needsBringingOnline());
    }
}

TEST_F(BackupRestoreTest, AFieldThatFailsThreeTimesEndsTheBackupWithoutAFile) {
    model->setFaults(refusing(0x05));
    const std::string file = dir.write("old.bak", "the last good backup");
    TavrixAnalogBackupRestore engine(&device);
    EXPECT_EQ(runToEnd(engine, TavrixAnalogBackupRestore::kBackup, file), 3);
    EXPECT_EQ(engine.getStep(), 5);
    EXPECT_EQ(engine.getFailedField(), 0x05);
    const auto writes = wire.writes();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), Bytes{0x52, 0x05, 0x0D}), 3);
    EXPECT_EQ(TempDir::read(file), "the last good backup");
}

TEST_F(BackupRestoreTest, AnUnwritableBackupPathFailsAfterAllReads) {
    const std::string folder = dir.file("folder.bak");
    std::filesystem::create_directory(folder);  // cannot be replaced by a file
    TavrixAnalogBackupRestore engine(&device);
    EXPECT_EQ(runToEnd(engine, TavrixAnalogBackupRestore::kBackup, folder), 1);
    EXPECT_EQ(wire.writes().size(), 27u);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("")), {}), 1) << "no file left behind";
}

TEST_F(BackupRestoreTest, CancelledRunsStillEndProperly) {
    // A cancelled restore writes no further field but still saves.
    const std::string in = dir.write("in.bak", backupText([](uint8_t f) { return f; }));
    TavrixAnalogBackupRestore engine(&device);
    ASSERT_EQ(engine.execute(TavrixAnalogBackupRestore::kRestore, in), 0);
    while (engine.getStep() < 10 && !engine.isFinished()) platform::Event(false).wait(5);
    engine.cancel();
    while (!engine.isFinished()) platform::Event(false).wait(20);
    EXPECT_EQ(engine.getLastError(), 0);
    const auto fields = setFields(wire.writes());
    ASSERT_GE(fields.size(), 11u);
    EXPECT_LE(fields.size(), 12u);
    EXPECT_EQ(fields.back(), 0x44);

    EXPECT_TRUE(engine.wasCancelled());
    EXPECT_EQ(engine.fieldsWritten(), static_cast<int>(fields.size()) - 1);

    // A cancelled backup writes no file: one with unread fields would pass
    // for a backup.
    const std::string out = dir.file("out.bak");
    ASSERT_EQ(engine.execute(TavrixAnalogBackupRestore::kBackup, out), 0);
    engine.cancel();
    while (!engine.isFinished()) platform::Event(false).wait(20);
    EXPECT_EQ(engine.getLastError(), 0);
    EXPECT_TRUE(engine.wasCancelled());
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(BackupRestoreTest, DestroyingARunningEngineWaitsForItsThread) {
    auto engine = std::make_unique<TavrixAnalogBackupRestore>(&device);
    ASSERT_EQ(engine->execute(TavrixAnalogBackupRestore::kBackup, dir.file("x.bak")), 0);
    platform::Event(false).wait(250);
    engine.reset();
    // The device's own callback is back and works.
    EXPECT_EQ(read(0x1A), 1);
}

TEST_F(BackupRestoreTest, ARequestInFlightAtTheStartKeepsItsResultAndShiftsNoField) {
    for (uint8_t f : sensorlink::backupFieldSet()) model->setField(f, 0x100 * f);
    struct Case {
        const char* inFlight;
        simulator::FaultSettings faults;
        long result;
    };
    std::vector<Case> cases(2);
    cases[0] = {"a slow read", {}, 1};
    cases[0].faults.replyDelayMs = 200;
    cases[0].faults.delayedFields = {0x19};
    cases[1] = {"an unanswered read", {}, 0};
    cases[1].faults.silentFields = {0x19};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inFlight);
        model->setFaults(c.faults);
        ASSERT_TRUE(device.waitUntilFree(5000));
        ASSERT_EQ(device.postRead(0x19), 1);
        ASSERT_TRUE(wire.waitForBlockedRead(5000)) << "the read is on the line";

        TavrixAnalogBackupRestore engine(&device);
        const std::string file = dir.file("sensor.bak");
        EXPECT_EQ(runToEnd(engine, TavrixAnalogBackupRestore::kBackup, file), 0);
        EXPECT_EQ(TempDir::read(file), backupText([](uint8_t f) { return 0x100 * f; }));
        ASSERT_TRUE(device.waitUntilFree(5000));
        std::lock_guard lock(mutex);
        // The device tells its callback of every request; the first result
        // is the one in flight, not one of the run's.
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results.front(), c.result) << "the caller's own result";
        results.clear();
    }
}

TEST_F(BackupRestoreTest, ALateSensorNeverGivesABackupOfShiftedValues) {
    // Replies carry no field number: a reply that comes after its read gave
    // up must never become a later field's value. Late by anything up to the
    // longest reply time and past it, on one field (whose tries meet the
    // next field's request) or on all of them.
    for (uint8_t f : sensorlink::backupFieldSet()) model->setField(f, 0x100 * f);
    TavrixAnalogBackupRestore engine(&device);
    struct Case {
        int delayMs;
        std::set<uint8_t> fields;
    };
    const Case cases[] = {{250, {0x10}}, {900, {0x10}}, {1400, {0x10}}, {2400, {0x10}}, {2700, {0x10}}, {550, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.delayMs << " ms on " << (c.fields.empty() ? "all fields" : "0x10"));
        simulator::FaultSettings late;
        late.replyDelayMs = c.delayMs;
        late.delayedFields = c.fields;
        model->setFaults(late);
        const std::string file = dir.file("late" + std::to_string(c.delayMs) + ".bak");
        const int error = runToEnd(engine, TavrixAnalogBackupRestore::kBackup, file);
        if (error == 0) {
            EXPECT_EQ(TempDir::read(file), backupText([](uint8_t f) { return 0x100 * f; }));
        } else {
            // A field that never answered in time, or a line out of step on
            // every pass.
            EXPECT_TRUE(error == TavrixAnalogBackupRestore::kReadFailed || error == TavrixAnalogBackupRestore::kOutOfStep)
                << error;
            EXPECT_FALSE(std::filesystem::exists(file));
        }
        // Whatever was still on its way is taken off the line by a quiet
        // check (which finds it out of step), and the line is in step again.
        model->setFaults({});
        platform::Event(false).wait(c.delayMs);
        run([&] { return device.postConfirmInStep(); });
        EXPECT_EQ(read(0x11), 1);
        EXPECT_EQ(read(0x11), 1);
        EXPECT_EQ(device.getDataElement(0x11), 0x1100);
    }
}

TEST_F(BackupRestoreTest, RepliesLaterThanAnyReplyTimeAreReportedOutOfStep) {
    // A reply 3 s late has outlived the wait for it: its bytes are waiting
    // when the next request would go out.
    model->setField(0x10, 0x1000);
    model->setField(0x11, 0x1100);
    simulator::FaultSettings late;
    late.replyDelayMs = 3000;
    late.delayedFields = {0x10};
    model->setFaults(late);
    EXPECT_EQ(read(0x10), 0);
    EXPECT_EQ(device.lastVerdict(), sensorlink::ReplyVerdict::NoResponse);
    platform::Event(false).wait(3000);
    EXPECT_EQ(read(0x11), 0);
    EXPECT_EQ(device.lastVerdict(), sensorlink::ReplyVerdict::OutOfStep);
    EXPECT_STREQ(sensorlink::verdictText(device.lastVerdict()), "replies out of step with the requests");
    EXPECT_EQ(read(0x11), 1) << "the stray bytes are gone with the refusal";
    EXPECT_EQ(device.getDataElement(0x11), 0x1100);
}

TEST_F(BackupRestoreTest, ARunOnAClosedDeviceEndsWithAFailure) {
    device.closePort();
    const std::string in = dir.write("in.bak", backupText([](uint8_t f) { return f; }));
    struct Case {
        int mode;
        std::string file;
        int error;
    };
    const Case cases[] = {{TavrixAnalogBackupRestore::kBackup, dir.file("out.bak"), 3},
                          {TavrixAnalogBackupRestore::kRestore, in, 4}};
    TavrixAnalogBackupRestore engine(&device);
    for (const auto& c : cases) EXPECT_EQ(runToEnd(engine, c.mode, c.file), c.error) << c.mode;
}

namespace {
// What an engine's observer heard, handed from the transfer thread to the
// test's thread; waitForEnd blocks until the finished notification.
class HeardProgress {
public:
    sensorlink::TransferObserver observer(TavrixAnalogBackupRestore& engine) {
        return [this, &engine](const sensorlink::TransferProgress& progress) {
            std::lock_guard lock(mutex_);
            heard_.push_back(progress);
            if (progress.finished) finishedSeenDone_ = engine.isFinished() == 1;
            changed_.notify_all();
        };
    }
    // Everything heard, once the run has told its end (at most a bound).
    std::vector<sensorlink::TransferProgress> waitForEnd() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(60),
                          [this] { return !heard_.empty() && heard_.back().finished; });
        return heard_;
    }
    bool finishedSeenDone() {
        std::lock_guard lock(mutex_);
        return finishedSeenDone_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<sensorlink::TransferProgress> heard_;
    bool finishedSeenDone_ = false;
};

std::vector<int> stepsOf(const std::vector<sensorlink::TransferProgress>& heard) {
    std::vector<int> steps;
    for (const auto& p : heard)
        if (!p.finished) steps.push_back(p.step);
    return steps;
}

std::vector<int> oneTo(int last) {
    std::vector<int> steps;
    for (int s = 1; s <= last; ++s) steps.push_back(s);
    return steps;
}
}  // namespace

TEST_F(BackupRestoreTest, TheObserverHearsEveryFieldInOrderThenTheEndOnce) {
    const std::string in = dir.write("in.bak", backupText([](uint8_t f) { return f; }));
    const struct {
        const char* name;
        int mode;
        std::string file;
        simulator::FaultSettings faults;
        std::vector<int> steps;
        int error;
    } cases[] = {
        {"a backup", TavrixAnalogBackupRestore::kBackup, dir.file("out.bak"), {}, oneTo(27), 0},
        {"a restore", TavrixAnalogBackupRestore::kRestore, in, {}, oneTo(27), 0},
        // The step moves past the field that failed, as getStep() does.
        {"a backup whose fifth field fails", TavrixAnalogBackupRestore::kBackup, dir.file("failed.bak"),
         refusing(0x05), oneTo(5), TavrixAnalogBackupRestore::kReadFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->setFaults(c.faults);
        TavrixAnalogBackupRestore engine(&device);
        HeardProgress heard;
        engine.setObserver(heard.observer(engine));
        ASSERT_EQ(engine.execute(c.mode, c.file), 0);
        const auto all = heard.waitForEnd();
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(stepsOf(all), c.steps);
        EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& p) { return p.finished; }), 1);
        for (const auto& p : all) EXPECT_EQ(p.total, 27);
        const sensorlink::TransferProgress& end = all.back();
        EXPECT_TRUE(end.finished);
        EXPECT_EQ(end.error, c.error);
        EXPECT_FALSE(end.cancelled);
        EXPECT_EQ(end.step, engine.getStep());
        EXPECT_TRUE(heard.finishedSeenDone()) << "the results are readable when the end is told";
    }
}

TEST_F(BackupRestoreTest, ACancelFromTheObserverEndsTheRestoreAfterThatField) {
    const std::string in = dir.write("in.bak", backupText([](uint8_t f) { return f; }));
    TavrixAnalogBackupRestore engine(&device);
    HeardProgress heard;
    const auto hear = heard.observer(engine);
    engine.setObserver([&engine, hear](const sensorlink::TransferProgress& progress) {
        hear(progress);
        if (progress.step == 10) engine.cancel();
    });
    ASSERT_EQ(engine.executeRestoreOf(TempDir::read(in)), 0);
    const auto all = heard.waitForEnd();
    EXPECT_EQ(stepsOf(all), oneTo(10));
    ASSERT_FALSE(all.empty());
    EXPECT_TRUE(all.back().cancelled);
    EXPECT_EQ(all.back().error, 0);
    EXPECT_EQ(engine.fieldsWritten(), 10);
    // Ten fields and the store.
    EXPECT_EQ(setFields(wire.writes()).size(), 11u);
}
