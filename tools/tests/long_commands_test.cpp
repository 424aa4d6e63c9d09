// backup, restore and firmware as the tool runs them, on a simulated sensor
// in the same process: its line sees RTS, so power cycles are real here, and
// what the sensor keeps in its EEPROM user space shows after one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>

#include "firmware_command.h"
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

// Each field gets its own value, e.g. field 0x1E gives 0x1E000077, so a value restored to the
// wrong field would show.
int32_t fileValue(uint8_t field) { return 0x01000000 * field + 0x77; }

// One "FF:VVVVVVVV" line follows the header for each field of the backup field set, with CRLF
// endings as in a written backup.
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
InterruptWait interruptWhen(std::function<bool()> comes) {
    // fired is shared by all copies of the std::function, so the interrupt is reported once
    // however the wait is copied.
    auto fired = std::make_shared<bool>(false);
    return [comes = std::move(comes), fired](milliseconds slice) {
        // comes is looked at only until it has fired once. After that, and whenever it is false,
        // the call waits on a fresh platform::Event for the slice and answers no.
        if (!*fired && comes()) return *fired = true;
        platform::Event(false).wait(static_cast<int>(slice.count()));
        return false;
    };
}
const InterruptWait kNoInterrupt = interruptWhen([] { return false; });

class LongCommands : public ::testing::Test {
protected:
    // Port number 11 is the one that openPort reaches below as "COM11".
    static constexpr unsigned kCom = 11;

    void SetUp() override {
        wire = simulator::registerSimulatedPort(kCom, model);
        session = std::make_unique<SensorSession>();
        // The frames below are fed straight into the model and never cross the line, so fieldsSet
        // does not see them.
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
        session.reset();
        platform::unregisterInProcessPort(kCom);
    }
    // Raising and dropping RTS is a power cycle for the model. Afterwards only what was stored in
    // its EEPROM user space remains.
    void powerCycle() {
        model->setRts(true);
        model->setRts(false);
    }
    // The fields of the Sets on the line, in order.
    std::vector<uint8_t> fieldsSet() const {
        std::vector<uint8_t> fields;
        // A Set is taken to be a 7-byte write starting with 0x57, and its second byte is the
        // field.
        for (const auto& w : wire.writes())
            if (w.size() == 7 && w[0] == 0x57) fields.push_back(w[1]);
        return fields;
    }

    std::shared_ptr<simulator::SensorModel> model = std::make_shared<simulator::SensorModel>();
    simulator::InProcessLine::Controller wire;
    std::unique_ptr<SensorSession> session;
    testsupport::TempDir dir;
    std::ostringstream out, err;
    // Progress goes to err, which is why the tests look for the progress line there.
    ProgressBar progress{err, true};
};

// All 27 fields are written, stored with a single EEPROM save, and still hold the file's values
// after a power cycle.
TEST_F(LongCommands, RestoredFieldsAreStoredAndSurviveAPowerCycle) {
    const std::string file = dir.write("in.bak", backupText());
    ASSERT_EQ(runRestore(*session, file, {}, out, err, progress, kNoInterrupt), kExitSuccess) << err.str();
    EXPECT_EQ(out.str(), "restore: 27 fields written and stored in the EEPROM user space\n");
    // The progress line starts with a carriage return and ends showing 27/27 fields.
    EXPECT_EQ(err.str().rfind("\rrestore [", 0), 0u) << err.str();
    EXPECT_TRUE(err.str().ends_with("] 27/27 fields\n")) << err.str();
    EXPECT_EQ(model->eepromSaves(), 1);
    powerCycle();
    for (uint8_t f : sensorlink::backupFieldSet()) EXPECT_EQ(model->field(f), fileValue(f)) << int(f);
}

// A field the sensor refuses stops the restore: nothing is stored, and the fields already written
// are lost at the next power cycle.
TEST_F(LongCommands, ARefusedFieldStopsTheRestoreNamingItAndNothingIsStored) {
    const int32_t startBefore = model->field(0x01);
    model->setFaults([] {
        simulator::FaultSettings f;
        f.refusedFields = {0x03};
        return f;
    }());
    EXPECT_EQ(runRestore(*session, dir.write("in.bak", backupText()), {}, out, err, progress, kNoInterrupt),
              kExitExchangeFailed);
    EXPECT_NE(err.str().find("tavrix: writing field 0x03 (Scaling - Chan 1) failed: refused\n"), std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("not stored in the EEPROM user space"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
    // Field 0x03 is sent three times in all before the restore gives up, and no later field is
    // sent.
    EXPECT_EQ(fieldsSet(), (std::vector<uint8_t>{0x01, 0x02, 0x03, 0x03, 0x03}));
    EXPECT_EQ(model->field(0x01), fileValue(0x01));
    powerCycle();
    EXPECT_EQ(model->field(0x01), startBefore) << "written, but never stored";
}

// The fields to keep are read before any write, so a refused read of 0x1C stops the restore with
// no Set and no save.
TEST_F(LongCommands, AFieldToKeepThatCannotBeReadStopsTheRestoreBeforeAnyWrite) {
    model->setFaults([] {
        simulator::FaultSettings f;
        f.refusedFields = {0x1C};
        return f;
    }());
    EXPECT_EQ(runRestore(*session, dir.write("in.bak", backupText()), {0x1A, 0x1C, 0x1D}, out, err, progress,
                         kNoInterrupt),
              kExitExchangeFailed);
    EXPECT_EQ(err.str(), "tavrix: reading field 0x1C (Cycle Time) failed: refused\n"
                         "tavrix: restore stopped before any field was written\n");
    EXPECT_EQ(fieldsSet(), std::vector<uint8_t>{});
    EXPECT_EQ(model->eepromSaves(), 0);
}

// The interrupt comes once five Sets are on the line. The restore then stops within a few fields
// and ends with a save of what it wrote.
TEST_F(LongCommands, AnInterruptedRestoreStoresWhatItWrote) {
    const int32_t offsetBefore = model->field(0x1E);
    const auto interrupt = interruptWhen([&] { return fieldsSet().size() >= 5; });
    EXPECT_EQ(runRestore(*session, dir.write("in.bak", backupText()), {}, out, err, progress, interrupt),
              kExitInterrupted);
    EXPECT_NE(err.str().find("tavrix: restore interrupted"), std::string::npos) << err.str();
    const auto fields = fieldsSet();
    // At least the five Sets and the save; ten at most leaves room for the fields sent before the
    // interrupt is noticed.
    ASSERT_GE(fields.size(), 6u);
    EXPECT_LE(fields.size(), 10u) << "the run went on after the interrupt";
    EXPECT_EQ(fields.back(), sensorlink::field::kSaveUserSpace);
    EXPECT_EQ(model->eepromSaves(), 1);
    powerCycle();
    EXPECT_EQ(model->field(0x01), fileValue(0x01));
    // 0x1E is the last field of the file and was never reached, so it keeps its earlier value.
    EXPECT_EQ(model->field(0x1E), offsetBefore);
}

// A field the backup cannot read ends the backup without touching an existing file of that name.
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
    EXPECT_NE(err.str().find("nothing was written to " + file), std::string::npos) << err.str();
    EXPECT_EQ(testsupport::TempDir::read(file), "the last good backup");
}

TEST_F(LongCommands, AnInterruptedBackupStillWritesAWholeFile) {
    const std::string file = dir.file("out.bak");
    // The interrupt is reported from the first wait on, yet the file still holds every field.
    EXPECT_EQ(runBackup(*session, file, out, err, progress, interruptWhen([] { return true; })), kExitInterrupted);
    EXPECT_NE(err.str().find("tavrix: backup interrupted: " + file + " was written"), std::string::npos) << err.str();
    const std::string text = testsupport::TempDir::read(file);
    EXPECT_TRUE(text.starts_with("~~~TAVRIXANALOG_BACKUP_FILE~~~\r\n01:")) << text;
    // 28 newlines: the header plus one line for each of the 27 fields.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 28);
    EXPECT_TRUE(text.ends_with("\r\n")) << text;
}

// The image is sent byte for byte after one power cycle, and the only Set is the one that enters
// the bootloader.
TEST_F(LongCommands, FirmwareGoesThroughAPowerCycleIntoTheBootloader) {
    const std::string file = dir.write("image.hex", "00 03 AA BB CC\n00 01 DD\n");
    ASSERT_EQ(runFirmware(*session, file, out, err, progress), kExitSuccess) << err.str();
    EXPECT_EQ(out.str(), "firmware: 8 bytes accepted by the bootloader\n");
    EXPECT_EQ(model->receivedImage(), (Bytes{0x00, 0x03, 0xAA, 0xBB, 0xCC, 0x00, 0x01, 0xDD}));
    EXPECT_EQ(model->powerCycles(), 1);
    EXPECT_EQ(fieldsSet(), (std::vector<uint8_t>{sensorlink::field::kEnterBootloader}));
    EXPECT_NE(err.str().find("\rfirmware: entering the bootloader"), std::string::npos) << err.str();
    EXPECT_TRUE(err.str().ends_with("] 8/8 bytes (100.0%)\n")) << err.str();
}

// Frame 2 is always refused, since failFramesOnce is false. The count of 5 of 8 bytes is the first
// frame: two length bytes and AA BB CC.
TEST_F(LongCommands, AFrameTheBootloaderKeepsRejectingEndsWithTheBurnersReason) {
    model->setFaults([] {
        simulator::FaultSettings f;
        f.nakFrames = {2};
        f.failFramesOnce = false;
        return f;
    }());
    EXPECT_EQ(runFirmware(*session, dir.write("image.hex", "0003AABBCC0001DD"), out, err, progress),
              kExitExchangeFailed);
    EXPECT_NE(err.str().find("tavrix: firmware download failed after 5 of 8 bytes: Retries exceeded"
                             " (last send: Invalid write frame response of $15)\n"),
              std::string::npos)
        << err.str();
    // Entering the bootloader succeeded, so only the download is named as failing.
    EXPECT_EQ(err.str().find("enter the bootloader failed"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
}

}  // namespace
