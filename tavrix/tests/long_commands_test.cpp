// backup, restore, firmware and magnets --watch as the tool runs them, on a simulated sensor
// in the same process: its line sees RTS, so power cycles are real here, and
// what the sensor keeps in its EEPROM user space shows after one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <memory>
#include <regex>
#include <sstream>

#include "firmware_command.h"
#include "magnet_watch.h"
#include "platform/event.h"
#include "platform/serial_line.h"
#include "platform/testing/temp_dir.h"
#include "sensor_session.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/wire_protocol.h"
#include "simulator/in_process_line.h"
#include "transfer_commands.h"

namespace {

using namespace tavrix;
using Bytes = std::vector<uint8_t>;
using std::chrono::milliseconds;

// Puts the field number in the top byte with 0x77 below, so each field of the set gets its own
// value: field 0x1A gives 0x1A000077.
int32_t fileValue(uint8_t field) { return 0x01000000 * field + 0x77; }

// Builds a backup in the format the tool reads: the header, then one "FF:VVVVVVVV" line ending in
// CRLF per field of the backup set, e.g. "1A:1A000077\r\n".
std::string backupText() {
    std::string text = "~~~TAVRIXANALOG_BACKUP_FILE~~~\r\n";
    for (uint8_t f : sensorlink::backupFieldSet()) {
        char line[32];
        std::snprintf(line, sizeof line, "%02X:%08X\r\n", f, static_cast<unsigned>(fileValue(f)));
        text += line;
    }
    return text;
}

// A wait for an interrupt that comes once `comes` holds (looked at every slice).
platform::InterruptWait interruptWhen(std::function<bool()> comes) {
    // `fired` lives in a shared_ptr captured by the returned wait, so the interrupt is reported
    // once; after that each call only waits out its slice.
    auto fired = std::make_shared<bool>(false);
    return [comes = std::move(comes), fired](milliseconds slice) {
        if (!*fired && comes()) return *fired = true;
        // Waiting on an event that is never set lets the whole slice pass, as a real wait would.
        platform::Event(false).wait(static_cast<int>(slice.count()));
        return false;
    };
}
// Never interrupts, but still spends every slice it is given waiting.
const platform::InterruptWait kNoInterrupt = interruptWhen([] { return false; });

class LongCommands : public ::testing::Test {
protected:
    static constexpr unsigned kCom = 11;

    void SetUp() override {
        // Registering port 11 before opening "COM11" gives the session's line to the in-process
        // model; `model` is a member, set up before SetUp runs.
        wire = simulator::registerSimulatedPort(kCom, model);
        session = std::make_unique<SensorSession>();
        ASSERT_TRUE(session->openPort("COM11").ok);
        // Online and released, as the tool leaves the sensor before these
        // commands (straight on the model: through the device it costs a
        // power cycle of almost a second).
        for (const auto& frame : {sensorlink::programmingModeRequest(),
                                  sensorlink::setRequest(sensorlink::field::kSecurityRelease,
                                                         static_cast<int32_t>(sensorlink::kSecurityReleaseCode))})
            model->receive(frame.data(), frame.size());
    }
    void TearDown() override {
        // The session is closed before its port is unregistered, so it never works on a line that
        // is gone.
        session.reset();
        platform::unregisterInProcessPort(kCom);
    }
    // Raising and then lowering RTS power-cycles the model; the tests use it to show what its
    // EEPROM user space kept.
    void powerCycle() {
        model->setRts(true);
        model->setRts(false);
    }
    // The fields of the Sets on the line, in order.
    std::vector<uint8_t> fieldsSet() const {
        std::vector<uint8_t> fields;
        for (const auto& w : wire.writes())
            if (w.size() == 7 && w[0] == 0x57) fields.push_back(w[1]);
        return fields;
    }

    std::size_t getsOnTheLine() const {
        std::size_t n = 0;
        // Counts three-byte writes whose first byte is 0x52; the comparison adds 0 or 1.
        for (const auto& w : wire.writes()) n += w.size() == 3 && w[0] == 0x52;
        return n;
    }

    std::shared_ptr<simulator::SensorModel> model = std::make_shared<simulator::SensorModel>();
    simulator::InProcessLine::Controller wire;
    std::unique_ptr<SensorSession> session;
    testsupport::TempDir dir;
    std::ostringstream out, err;
    // Progress is drawn on `err`, so tests that compare err exactly see the bar as well.
    ProgressBar progress{err, true};
};

TEST_F(LongCommands, RestoredFieldsAreStoredAndSurviveAPowerCycle) {
    // The text as the tool read it: the restore never reads a file again.
    const InputFile file{dir.file("not-there.bak"), backupText()};
    // The empty list keeps no fields; the path does not exist, so success shows the restore worked
    // only from the text it was given.
    ASSERT_EQ(runRestore(*session, file, {}, out, err, progress, kNoInterrupt), kExitSuccess) << err.str();
    EXPECT_EQ(out.str(), "restore complete: 27 fields written and stored\n");
    // The bar starts the output with "\r" and ends on its last count followed by a newline.
    EXPECT_EQ(err.str().rfind("\rrestore [", 0), 0u) << err.str();
    EXPECT_TRUE(err.str().ends_with("] 27/27 fields\n")) << err.str();
    // One EEPROM store for the whole restore, not one per field.
    EXPECT_EQ(model->eepromSaves(), 1);
    powerCycle();
    // After the power cycle every field reads the file's value, so all 27 were stored and not only
    // written.
    for (uint8_t f : sensorlink::backupFieldSet()) EXPECT_EQ(model->field(f), fileValue(f)) << int(f);
}

TEST_F(LongCommands, ARefusedFieldStopsTheRestoreNamingItAndNothingIsStored) {
    const int32_t startBefore = model->field(0x01);
    model->setFaults([] {
        simulator::FaultSettings f;
        f.refusedFields = {0x03};
        return f;
    }());
    EXPECT_EQ(runRestore(*session, InputFile{"in.bak", backupText()}, {}, out, err, progress, kNoInterrupt),
              kExitExchangeFailed);
    EXPECT_NE(err.str().find("tavrix: writing field 0x03 (Scaling - Chan 1) failed: refused\n"), std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("tavrix: restore stopped after 2 of 27 fields: nothing was stored\n"), std::string::npos)
        << err.str();
    EXPECT_EQ(out.str(), "");
    // 0x03 appears three times and no store follows, so only 0x01 and 0x02 count as the 2 fields
    // written.
    EXPECT_EQ(fieldsSet(), (std::vector<uint8_t>{0x01, 0x02, 0x03, 0x03, 0x03}));
    EXPECT_EQ(model->field(0x01), fileValue(0x01));
    powerCycle();
    // The power cycle drops the write that was never stored and brings the earlier value back.
    EXPECT_EQ(model->field(0x01), startBefore) << "written, but never stored";
}

TEST_F(LongCommands, AFieldToKeepThatCannotBeReadStopsTheRestoreBeforeAnyWrite) {
    model->setFaults([] {
        simulator::FaultSettings f;
        f.refusedFields = {0x1C};
        return f;
    }());
    // The third argument lists fields whose current values are read first; failing to read 0x1C
    // stops the run with no Set sent and nothing stored.
    EXPECT_EQ(runRestore(*session, InputFile{"in.bak", backupText()}, {0x1A, 0x1C, 0x1D}, out, err, progress,
                         kNoInterrupt),
              kExitExchangeFailed);
    EXPECT_EQ(err.str(), "tavrix: reading field 0x1C (Cycle Time) failed: refused\n"
                         "tavrix: restore stopped before any field was written\n");
    EXPECT_EQ(fieldsSet(), std::vector<uint8_t>{});
    EXPECT_EQ(model->eepromSaves(), 0);
}

TEST_F(LongCommands, AnInterruptedRestoreStoresWhatItWrote) {
    const int32_t offsetBefore = model->field(0x1E);
    // The interrupt comes once five Sets are on the line.
    const auto interrupt = interruptWhen([&] { return fieldsSet().size() >= 5; });
    EXPECT_EQ(runRestore(*session, InputFile{"in.bak", backupText()}, {}, out, err, progress, interrupt),
              kExitInterrupted);
    const auto fields = fieldsSet();
    ASSERT_GE(fields.size(), 6u);
    // At least the five Sets plus the store; up to ten allows for Sets already under way when the
    // wait is looked at.
    EXPECT_LE(fields.size(), 10u) << "the run went on after the interrupt";
    EXPECT_EQ(fields.back(), sensorlink::field::kSaveUserSpace);
    // The last Set is the store, so the fields written are one fewer, e.g. 7 Sets give "after 6 of
    // 27 fields".
    const std::string written = std::to_string(fields.size() - 1);
    EXPECT_NE(err.str().find("tavrix: restore cancelled after " + written + " of 27 fields: the " + written +
                             " fields written were stored\n"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(model->eepromSaves(), 1);
    powerCycle();
    EXPECT_EQ(model->field(0x01), fileValue(0x01));
    // 0x1E had not been reached when the interrupt came, so after the power cycle it still holds
    // its earlier value.
    EXPECT_EQ(model->field(0x1E), offsetBefore);
}

TEST_F(LongCommands, ABackupThatCannotReadAFieldNamesItAndLeavesTheOldFile) {
    model->setFaults([] {
        simulator::FaultSettings f;
        f.refusedFields = {0x05};
        return f;
    }());
    const std::string file = dir.write("kept.bak", "the last good backup");
    EXPECT_EQ(runBackup(*session, file, out, err, progress, kNoInterrupt), kExitExchangeFailed);
    EXPECT_NE(err.str().find("tavrix: reading field 0x05 (DAC Gain - Chan 1) failed: refused\n"), std::string::npos)
        << err.str();
    // The four fields before 0x05 were read, yet the earlier file keeps its text: the message says
    // no file was written.
    EXPECT_NE(err.str().find("tavrix: backup stopped after 4 of 27 fields: no file written; " + file +
                             " was left as it was\n"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(testsupport::TempDir::read(file), "the last good backup");
}

TEST_F(LongCommands, AnInterruptedBackupStopsReadingAndLeavesTheFileAsItWas) {
    struct Case {
        const char* name;
        bool fileExists;
    };
    for (const Case c : {Case{"an existing backup", true}, Case{"no file yet", false}}) {
        SCOPED_TRACE(c.name);
        // The first case keeps an earlier backup; the second names a file that must not be
        // created.
        const std::string file = c.fileExists ? dir.write("kept.bak", "the last good backup") : dir.file("new.bak");
        // `err` belongs to the fixture, so each case starts it from empty text.
        err.str("");
        EXPECT_EQ(runBackup(*session, file, out, err, progress, interruptWhen([&] { return getsOnTheLine() >= 3; })),
                  kExitInterrupted);
        EXPECT_TRUE(std::regex_search(err.str(), std::regex("tavrix: backup cancelled after [0-9]+ of 27 fields: no file "
                                                            "written; .* (was left as it was|was not created)\n")))
            << err.str();
        // Fewer than 27 Gets shows reading stopped at the interrupt instead of running to the end.
        EXPECT_LT(getsOnTheLine(), 27u) << "reading went on after the interrupt";
        if (c.fileExists)
            EXPECT_EQ(testsupport::TempDir::read(file), "the last good backup");
        else
            EXPECT_FALSE(std::filesystem::exists(file));
        // Clearing the writes lets the second case count its own Gets from zero.
        wire.clearWrites();
    }
}

TEST_F(LongCommands, FirmwareGoesThroughAPowerCycleIntoTheBootloader) {
    // The path does not exist, so the download works from this text alone: two frames, 5 + 3 = 8
    // bytes.
    const InputFile file{dir.file("not-there.hex"), "00 03 AA BB CC\n00 01 DD\n"};
    ASSERT_EQ(runFirmware(*session, file, out, err, progress, kNoInterrupt), kExitSuccess) << err.str();
    EXPECT_EQ(out.str(), "firmware: 8 bytes accepted by the bootloader\n");
    EXPECT_EQ(model->receivedImage(), (Bytes{0x00, 0x03, 0xAA, 0xBB, 0xCC, 0x00, 0x01, 0xDD}));
    // One power cycle, the one that takes the sensor into its bootloader.
    EXPECT_EQ(model->powerCycles(), 1);
    // The only Set is the enter-bootloader field; the image bytes go on the line in other writes.
    EXPECT_EQ(fieldsSet(), (std::vector<uint8_t>{sensorlink::field::kEnterBootloader}));
    EXPECT_NE(err.str().find("\rfirmware: entering the bootloader"), std::string::npos) << err.str();
    EXPECT_TRUE(err.str().ends_with("] 8/8 bytes (100.0%)\n")) << err.str();
}

// Interrupts at the first `count` looks at the progress, while the sensor
// goes into its bootloader (which takes it almost two seconds).
platform::InterruptWait interruptsAtFirstLooks(int count) {
    auto looks = std::make_shared<int>(0);
    // Reports an interrupt at each of the first `count` looks and none after, without waiting;
    // each returned wait keeps its own counter.
    return [count, looks](milliseconds) { return ++*looks <= count; };
}

const std::string kLeftInBootloader = "leaving the sensor in its bootloader without firmware until a new download";
const std::string kSmallImage = "00 03 AA BB CC\n00 01 DD\n";

TEST_F(LongCommands, TheFirstInterruptLetsTheFirmwareDownloadFinishSayingSo) {
    // One interrupt while the sensor enters its bootloader: the download still finishes and the
    // run succeeds, having reported 0 of 8 bytes sent so far.
    EXPECT_EQ(runFirmware(*session, InputFile{"image.hex", kSmallImage}, out, err, progress, interruptsAtFirstLooks(1)),
              kExitSuccess);
    EXPECT_NE(err.str().find("tavrix: interrupted: the firmware download (0 of 8 bytes sent, about 0 s left) is "
                             "finished first. A second Ctrl-C abandons it, " + kLeftInBootloader + ".\n"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(model->receivedImage(), (Bytes{0x00, 0x03, 0xAA, 0xBB, 0xCC, 0x00, 0x01, 0xDD}));
    EXPECT_EQ(out.str(), "firmware: 8 bytes accepted by the bootloader\n");
}

TEST_F(LongCommands, TheSecondInterruptGivesTheFirmwareDownloadUpSayingWhereTheSensorIs) {
    EXPECT_EQ(runFirmware(*session, InputFile{"image.hex", kSmallImage}, out, err, progress, interruptsAtFirstLooks(2)),
              kExitInterrupted);
    EXPECT_NE(err.str().find("tavrix: second interrupt: the firmware download is abandoned after 0 of 8 bytes, " +
                             kLeftInBootloader + "\n"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(err.str().find("firmware download failed"), std::string::npos) << err.str();
    EXPECT_EQ(fieldsSet(), (std::vector<uint8_t>{sensorlink::field::kEnterBootloader}));
    // No image byte reached the bootloader.
    EXPECT_EQ(model->receivedImage(), Bytes{});
    EXPECT_EQ(out.str(), "");
}

TEST_F(LongCommands, ABackupThatCannotBeWrittenAtTheEndSaysWhy) {
    // The folder was there when the backup was checked; it is gone now.
    const std::string file = dir.file("gone/sensor.bak");
    // The folder exists only until the write at the end; the run ends with kExitUsage, and the
    // message says all fields had been read.
    EXPECT_EQ(runBackup(*session, file, out, err, progress, kNoInterrupt), kExitUsage);
    EXPECT_NE(err.str().find("tavrix: cannot write backup file " + file +
                             ": No such file or directory (all fields were read from the sensor; nothing was written)"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(out.str(), "");
}

TEST_F(LongCommands, ASensorThatDoesNotEnterItsBootloaderGetsNoImageAndTheCommandFails) {
    simulator::FaultSettings silent;
    silent.silentFields = {sensorlink::field::kEnterBootloader};
    simulator::FaultSettings refused;
    refused.refusedFields = {sensorlink::field::kEnterBootloader};
    const struct {
        const char* name;
        simulator::FaultSettings faults;
        const char* what;
    } cases[] = {{"refused", refused, "refused"}, {"unanswered", silent, "no response"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults, line writes and both outputs are reset so each case sees only its own run.
        model->setFaults(c.faults);
        wire.clearWrites();
        out.str("");
        err.str("");
        EXPECT_EQ(runFirmware(*session, InputFile{"image.hex", kSmallImage}, out, err, progress, kNoInterrupt), kExitExchangeFailed);
        const std::string message = std::string("\ntavrix: the sensor did not enter its bootloader: writing field "
                                                "0x50 (Enter Bootloader) failed: ") +
                                    c.what + "; no image byte was sent\n";
        // The message starts on a new line, after the progress output.
        EXPECT_TRUE(err.str().ends_with(message)) << err.str();
        EXPECT_EQ(err.str().find("firmware download failed"), std::string::npos) << err.str();
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(fieldsSet(), (std::vector<uint8_t>{sensorlink::field::kEnterBootloader}));
        // The enter-bootloader Set is the only write on the line: no power cycle and no image byte
        // follow a failed entry.
        EXPECT_EQ(wire.writes().size(), 1u) << "nothing after the enter-bootloader command";
        EXPECT_TRUE(model->receivedImage().empty());
        EXPECT_EQ(model->powerCycles(), 0);
    }
}

TEST_F(LongCommands, AFrameTheBootloaderKeepsRejectingEndsWithTheBurnersReason) {
    model->setFaults([] {
        simulator::FaultSettings f;
        // With failFramesOnce false, frame 2 is rejected on every try until the retries run out.
        f.nakFrames = {2};
        f.failFramesOnce = false;
        return f;
    }());
    EXPECT_EQ(runFirmware(*session, InputFile{"image.hex", "0003AABBCC0001DD"}, out, err, progress, kNoInterrupt),
              kExitExchangeFailed);
    // Frame 1, 00 03 AA BB CC, is 5 bytes, so the failure comes "after 5 of 8 bytes", with the
    // last reply quoted in the reason.
    EXPECT_NE(err.str().find("tavrix: firmware download failed after 5 of 8 bytes: Retries exceeded"
                             " (last send: Invalid write frame response of $15)\n"
                             "tavrix: this leaves the sensor in its bootloader without firmware until a new "
                             "download: run the firmware download again\n"),
              std::string::npos)
        << err.str();
    // Entering the bootloader worked, so only the download is named as failed.
    EXPECT_EQ(err.str().find("enter the bootloader failed"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
}

}  // namespace

namespace {

// The fields of the Gets on the line, in order.
std::vector<uint8_t> fieldsRead(const simulator::InProcessLine::Controller& wire) {
    std::vector<uint8_t> fields;
    // A three-byte write starting with kGetCommand is a Get, and byte 1 is its field.
    for (const auto& w : wire.writes())
        if (w.size() == 3 && w[0] == sensorlink::kGetCommand) fields.push_back(w[1]);
    return fields;
}

// An interrupt at the `last` wait; `atWait` runs at every wait before it
// (numbered from 1), and every slice asked for is kept.
platform::InterruptWait interruptAtWait(int last, std::function<void(int)> atWait, std::vector<milliseconds>& slices) {
    auto count = std::make_shared<int>(0);
    // `slices` is captured by reference and must outlive the wait; `count` is shared, so copies of
    // the wait keep one count.
    return [=, &slices](milliseconds slice) {
        slices.push_back(slice);
        // The `last` wait interrupts without calling atWait: with last 3, atWait(1) and atWait(2)
        // run and the third wait interrupts.
        if (++*count >= last) return true;
        atWait(*count);
        return false;
    };
}

}  // namespace

TEST_F(LongCommands, MagnetWatchPrintsEachReadingUntilTheInterruptAndThenTheSpread) {
    model->setField(0x0A, 0x00010101);  // output 1: position of magnet 1
    model->setField(0x16, 0x00020000);  // output 2 inactive: magnet 2 unused
    const struct {
        const char* name;
        sensorlink::LengthUnit unit;
        const char* expected;
    } cases[] = {
        {"millimetres", sensorlink::LengthUnit::Millimetres,
         "Magnet 1: 250.0000 mm  Magnet 2: ****\n"
         "Magnet 1: 251.2500 mm  Magnet 2: ****\n"
         "Magnet 1: 248.0000 mm  Magnet 2: ****\n"
         "Spread over the last 60 s: Magnet 1: 3.2500 mm  Magnet 2: ****\n"},
        {"inches", sensorlink::LengthUnit::Inches,
         "Magnet 1: 9.8425 in  Magnet 2: ****\n"
         "Magnet 1: 9.8917 in  Magnet 2: ****\n"
         "Magnet 1: 9.7638 in  Magnet 2: ****\n"
         "Spread over the last 60 s: Magnet 1: 0.1280 in  Magnet 2: ****\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        out.str("");
        wire.clearWrites();
        model->setMagnetPosition(1, 250000);
        std::vector<milliseconds> slices;
        // Wait 1 moves magnet 1 to 251250 and wait 2 to 248000; a reading is taken at the start
        // and after each of those waits.
        const auto moveMagnet = [&](int wait) { model->setMagnetPosition(1, wait == 1 ? 251250 : 248000); };
        EXPECT_EQ(runMagnetWatch(*session, {milliseconds(333), c.unit}, out, err, interruptAtWait(3, moveMagnet, slices)),
                  kExitSuccess)
            << err.str();
        // 250000 shows as 250.0000 mm, and inches are millimetres over 25.4: 250 / 25.4 = 9.8425;
        // the spread 251.25 − 248 = 3.25 mm is 0.1280 in.
        EXPECT_EQ(out.str(), c.expected);
        // 0x0A and 0x16 are read once at the start; each of the three readings then reads 0x49 and
        // 0x4A.
        EXPECT_EQ(fieldsRead(wire), (std::vector<uint8_t>{0x0A, 0x16, 0x49, 0x4A, 0x49, 0x4A, 0x49, 0x4A}));
        ASSERT_EQ(slices.size(), 3u);
        // Each wait asks for no more than the 333 ms interval, since the time the reading took is
        // taken off.
        for (const auto slice : slices) EXPECT_LE(slice, milliseconds(333)) << "the rest of the interval";
    }
}

TEST_F(LongCommands, MagnetWatchEndsAtTheFirstReadingItCannotWrite) {
    std::ostream broken(nullptr);  // every write fails, as to a full disk
    std::vector<milliseconds> slices;
    EXPECT_EQ(runMagnetWatch(*session, {}, broken, err, interruptAtWait(100, [](int) {}, slices)), kExitExchangeFailed);
    // The first reading cannot be printed, so the watch ends before its first wait.
    EXPECT_EQ(slices.size(), 0u) << "the watch went on";
    // Only one reading's Gets reach the line.
    EXPECT_EQ(fieldsRead(wire), (std::vector<uint8_t>{0x0A, 0x16, 0x49, 0x4A}));
}

TEST_F(LongCommands, MagnetWatchFailuresNameTheFieldOrTheReadingAndFailTheRun) {
    const struct {
        const char* name;
        std::function<void()> fault;
        std::function<void(int)> atWait;
        int interruptAt;
        const char* out;
        const char* errPart;
        std::vector<uint8_t> read;
    } cases[] = {
        {"a refused configuration",
         [&] {
             simulator::FaultSettings f;
             f.refusedFields = {0x16};
             model->setFaults(f);
         },
         [](int) {}, 1, "", "reading field 0x16 (Configuration - Chan 2) failed: refused", {0x0A, 0x16}},
        {"a refused position, read on",
         [&] {
             // Position 0x4A is refused for the first reading only; atWait clears the faults, so
             // the second reading shows magnet 2 at 750.0000 mm and the spread of each magnet
             // rests on its readings that succeeded.
             simulator::FaultSettings f;
             f.refusedFields = {0x4A};
             model->setFaults(f);
         },
         [&](int) { model->setFaults({}); }, 2,
         "Magnet 1: 250.0000 mm  Magnet 2: failed (refused)\n"
         "Magnet 1: 250.0000 mm  Magnet 2: 750.0000 mm\n"
         "Spread over the last 60 s: Magnet 1: 0.0000 mm  Magnet 2: 0.0000 mm\n",
         "", {0x0A, 0x16, 0x49, 0x4A, 0x49, 0x4A}},
        {"the line is lost",
         [] {},
         [&](int) { wire.disconnect(); }, 5,
         "Magnet 1: 250.0000 mm  Magnet 2: 750.0000 mm\n"
         "Magnet 1: failed (the line was lost)  Magnet 2: failed (the line was lost)\n"
         "Spread over the last 60 s: Magnet 1: 0.0000 mm  Magnet 2: 0.0000 mm\n",
         "the line to the sensor was lost", {0x0A, 0x16, 0x49, 0x4A}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        out.str("");
        err.str("");
        wire.clearWrites();
        c.fault();
        std::vector<milliseconds> slices;
        // Every case fails the run, including the one where the watch read on after a failed
        // reading.
        EXPECT_EQ(runMagnetWatch(*session, {}, out, err, interruptAtWait(c.interruptAt, c.atWait, slices)),
                  kExitExchangeFailed);
        EXPECT_EQ(out.str(), c.out);
        EXPECT_NE(err.str().find(c.errPart), std::string::npos) << err.str();
        // Only writes that reached the line are listed: once the line is lost, the second
        // reading's Gets never appear.
        EXPECT_EQ(fieldsRead(wire), c.read);
        // Faults are cleared after each case so the next one starts from a sensor without them.
        model->setFaults({});
    }
}

TEST_F(LongCommands, ALineLostDuringTheDownloadIsTheReasonGivenOverTheUnansweredFrame) {
    model->setFaults([] {
        simulator::FaultSettings f;
        // Frame 2 gets no reply on any try.
        f.silentFrames = {2};
        f.failFramesOnce = false;
        return f;
    }());
    // The adapter is pulled while the burner waits for the answer to frame 2.
    const platform::InterruptWait pullTheAdapter = [&](milliseconds slice) {
        // Once image bytes have started to arrive, every slice pulls the line, so the loss happens
        // while the burner waits on frame 2.
        if (!model->receivedImage().empty()) wire.disconnect();
        platform::Event(false).wait(static_cast<int>(slice.count()));
        return false;
    };
    EXPECT_EQ(runFirmware(*session, InputFile{"image.hex", "0003AABBCC0001DD"}, out, err, progress, pullTheAdapter),
              kExitExchangeFailed);
    // The lost line is the reason given, not the missing reply to frame 2.
    EXPECT_NE(err.str().find("tavrix: firmware download failed after 5 of 8 bytes: the line was lost (Error in "),
              std::string::npos)
        << err.str();
    EXPECT_EQ(err.str().find("No write frame response received"), std::string::npos) << err.str();
    EXPECT_TRUE(err.str().ends_with("tavrix: this leaves the sensor in its bootloader without firmware until a new "
                                    "download: run the firmware download again\n"))
        << err.str();
    // The line is connected again for the fixture's TearDown.
    wire.reconnect();
}
