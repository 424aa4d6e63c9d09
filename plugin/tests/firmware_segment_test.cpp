// The firmware-download segment run by the host's sequencing against the
// simulated sensor and its simulated supply, with the production database on
// SQLite: the rule's upload is counted once the bootloader has accepted the
// first frame, never for a download that did not begin, and a stop between
// the enter-bootloader command and the download leaves the supply on and
// the sensor's state in the specimen's warnings.
#include "plugin/tavrix_analog_download_firmware_test_segment.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "basekit/sql_connection.h"
#include "basekit/testing/sql_test_databases.h"
#include "segment_fixture.h"
#include "testkit/uninterruptible_work.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Strings = std::vector<std::string>;

constexpr const char* kVersion = "00000300";
constexpr int32_t kVersionValue = 0x300;
// Two whole frames: 00 03 AA BB CC and 00 01 DD.
constexpr const char* kFirmwareText = "00 03 AA BB CC\n00 01 DD\n";
const std::vector<uint8_t> kFirmwareImage{0x00, 0x03, 0xAA, 0xBB, 0xCC, 0x00, 0x01, 0xDD};

const std::string kWarningPrefix = "Abort in TavrixAnalogDownloadFirmwareTestSegment : ";
const std::string kAwaitsDownload =
    "Stopped before the firmware download: the sensor was sent to its bootloader and awaits a firmware download "
    "(no download counted)";
const std::string kAbandoned =
    "Firmware download abandoned by an interrupt: the sensor is in its bootloader and needs a new firmware download";
const std::string kCounted8 = " (download counted in [Tavrix Firmware Rules], Uploads now 8)";

class FirmwareSegmentTest : public SegmentFixture {
protected:
    void SetUp() override {
        SegmentFixture::SetUp();
        firmware_ = files_.write("firmware.hex", kFirmwareText);
        const sqltest::DatabaseAddress address = sqltest::createSqliteDatabase(
            files_.file("production.db"),
            sqltest::sampleSchemaText() +
                "INSERT INTO \"Tavrix Firmware Rules\" (\"Firmware Filename\", Uploads, Enabled, \"Current SW Rev\") "
                "VALUES ('" + firmware_ + "', '7', 1, '" + kVersion + "');\n");
        database_ = address.database;
        // The segment reads the database's address when it is made.
        writeRegistry(kHostKeySection + "SQLServer=\nSQLDatabase=" + database_ + "\n");
        firmwareSegment_ = std::make_unique<TavrixAnalogDownloadFirmwareTestSegment>();
        firmwareSegment_->setPowerSupplyClass("SimulatedSupply");
        model->setStoredField(sensorlink::field::kFirmwareVersion, kVersionValue);
        ASSERT_NO_FATAL_FAILURE(bringSensorOnline());
    }

    testkit::SequenceReport runFirmware() { return run({{"Firmware", firmwareSegment_.get()}, {"After", &after_}}); }

    // The rule's Uploads, read on a connection of its own.
    Strings uploads() const {
        SQLConnection connection;
        connection.setDatabase(database_);
        if (connection.open() != 1) return {"cannot open: " + connection.getErrorMessage()};
        auto rows = connection.openFromCommand("SELECT Uploads FROM [Tavrix Firmware Rules] WHERE [Current SW Rev] = ?",
                                               {std::string(kVersion)});
        if (!rows) return {"query failed: " + connection.getErrorMessage()};
        Strings out;
        std::string value;
        while (rows->readRow() == 1 && rows->getValue("Uploads", value, "<null>") == 1) out.push_back(value);
        return out;
    }

    // Stops the run as the host does on an interrupt: a download under way
    // is given up, and the sequencing ends at the next point.
    void stopAsTheHostDoes() {
        testkit::UninterruptibleWork::abandonRunning();
        sequencer.requestStop();
    }

    testsupport::TempDir files_;
    std::string firmware_;
    std::string database_;
    std::unique_ptr<TavrixAnalogDownloadFirmwareTestSegment> firmwareSegment_;
    PassingSegment after_;
};

TEST_F(FirmwareSegmentTest, AWholeDownloadIsCountedOnceAndOnlyOnceItHasBegun) {
    Strings uploadsWhenDownloadAsked;
    onStatusText = [&](const std::string& text) {
        if (text == "Downloading firmware...") uploadsWhenDownloadAsked = uploads();
    };
    const testkit::SequenceReport report = runFirmware();

    ASSERT_TRUE(report.valid) << report.invalidError;
    EXPECT_EQ(testkit::outcomeText(report.segments[0].outcome), std::string("next"));
    EXPECT_EQ(uploadsWhenDownloadAsked, Strings{"7"}) << "counted before the download began";
    EXPECT_EQ(uploads(), Strings{"8"});
    EXPECT_EQ(model->receivedImage(), kFirmwareImage);
    EXPECT_THAT(supply->commands(), ElementsAre("TurnOffVoltage", "TurnOnVoltage"));
    EXPECT_THAT(warnings(), IsEmpty());
    const Strings& shown = report.segments[0].statusTexts;
    EXPECT_EQ(std::count(shown.begin(), shown.end(),
                         "Download begun: counted in [Tavrix Firmware Rules], Uploads now 8"),
              1);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Firmware downloaded" + kCounted8), 1);
}

// Where a run is stopped before the bootloader has accepted a frame, and
// what it leaves: the rule's count as it was, the supply on, the sensor's
// state in a warning.
struct StopCase {
    const char* name;
    std::string stopAtText;  // the status text at which the stop comes
    int occurrence;          // ... at its n-th showing
    Strings supplyCommands;  // all the segment sent, the stop's included
    std::string warning;     // after the prefix
};

class FirmwareStopBeforeTheFirstFrameTest : public FirmwareSegmentTest,
                                            public ::testing::WithParamInterface<StopCase> {};

TEST_P(FirmwareStopBeforeTheFirstFrameTest, CountsNothingLeavesTheSupplyOnAndWarns) {
    const StopCase& c = GetParam();
    int seen = 0;
    onStatusText = [&](const std::string& text) {
        if (text == c.stopAtText && ++seen == c.occurrence) stopAsTheHostDoes();
    };
    const testkit::SequenceReport report = runFirmware();

    ASSERT_TRUE(report.valid) << report.invalidError;
    ASSERT_EQ(seen, c.occurrence) << "the run never reached the stop";
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(testkit::outcomeText(report.segments[0].outcome), std::string("stopped"));
    EXPECT_EQ(uploads(), Strings{"7"});
    EXPECT_EQ(supply->commands(), c.supplyCommands);
    EXPECT_FALSE(model->rts()) << "the sensor's supply is off";
    EXPECT_THAT(model->receivedImage(), IsEmpty());
    EXPECT_THAT(warnings(), ElementsAre(kWarningPrefix + c.warning));
    ASSERT_FALSE(report.segments[0].statusTexts.empty());
    const std::string last = report.segments[0].statusTexts.back();
    // The status window's last text says the same, the abandoned download
    // in its own words.
    if (c.warning == kAbandoned)
        EXPECT_EQ(last, "Firmware download abandoned (the bootloader accepted no frame: no download counted)");
    else
        EXPECT_EQ(last, c.warning);
}

const Strings kCycle{"TurnOffVoltage", "TurnOnVoltage"};

INSTANTIATE_TEST_SUITE_P(
    Steps, FirmwareStopBeforeTheFirstFrameTest,
    ::testing::Values(
        StopCase{"AfterTheBootloaderCommand", "Sending enter bootloader command...", 1, {}, kAwaitsDownload},
        StopCase{"AsTheSupplyGoesOff", "Turning power off...", 1, kCycle,
                 kAwaitsDownload + "; its supply was switched back on"},
        StopCase{"InThePowerOffWait", "Waiting for 3 sec...", 1, kCycle,
                 kAwaitsDownload + "; its supply was switched back on"},
        StopCase{"AsTheSupplyComesOn", "Turning power on...", 1, kCycle, kAwaitsDownload},
        StopCase{"InThePowerOnWait", "Waiting for 3 sec...", 2, kCycle, kAwaitsDownload},
        StopCase{"AsTheDownloadIsAskedFor", "Downloading firmware...", 1, kCycle, kAbandoned}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

TEST_F(FirmwareSegmentTest, ADownloadThatFailsAfterItsFirstFrameIsCountedOnce) {
    simulator::FaultSettings faults;
    faults.nakFrames = {2};
    faults.failFramesOnce = false;
    model->setFaults(faults);
    const testkit::SequenceReport report = runFirmware();

    EXPECT_EQ(testkit::outcomeText(report.segments[0].outcome), std::string("post-test"));
    EXPECT_EQ(uploads(), Strings{"8"});
    EXPECT_THAT(warnings(), ElementsAre(kWarningPrefix + "Error downloading firmware" + kCounted8));
    EXPECT_EQ(model->receivedImage(), std::vector<uint8_t>(kFirmwareImage.begin(), kFirmwareImage.begin() + 5));
}

TEST_F(FirmwareSegmentTest, ADownloadThatFailsBeforeItsFirstFrameIsNotCounted) {
    simulator::FaultSettings faults;
    faults.nakFrames = {1};
    faults.failFramesOnce = false;
    model->setFaults(faults);
    const testkit::SequenceReport report = runFirmware();

    EXPECT_EQ(testkit::outcomeText(report.segments[0].outcome), std::string("post-test"));
    EXPECT_EQ(uploads(), Strings{"7"});
    EXPECT_THAT(warnings(), ElementsAre(kWarningPrefix +
                                        "Error downloading firmware (the bootloader accepted no frame: no download "
                                        "counted)"));
}

TEST_F(FirmwareSegmentTest, AStopAfterTheFirstFrameLeavesTheDownloadCountedOnce) {
    // The second frame's first send goes unanswered: the burner waits for
    // its reply while the segment, seeing the first frame accepted, counts.
    simulator::FaultSettings faults;
    faults.silentFrames = {2};
    model->setFaults(faults);
    onStatusText = [&](const std::string& text) {
        if (text.starts_with("Download begun")) stopAsTheHostDoes();
    };
    const testkit::SequenceReport report = runFirmware();

    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(testkit::outcomeText(report.segments[0].outcome), std::string("stopped"));
    EXPECT_EQ(uploads(), Strings{"8"});
    EXPECT_THAT(warnings(), ElementsAre(kWarningPrefix + kAbandoned));
    ASSERT_FALSE(report.segments[0].statusTexts.empty());
    EXPECT_EQ(report.segments[0].statusTexts.back(), "Firmware download abandoned" + kCounted8);
    EXPECT_FALSE(model->rts()) << "the sensor's supply is off";
}

TEST_F(FirmwareSegmentTest, ACountTheDatabaseRefusesWarnsAndTheDownloadGoesOn) {
    // Another station disables the rule while this one cycles the supply.
    onStatusText = [&](const std::string& text) {
        if (text != "Turning power on...") return;
        SQLConnection other;
        other.setDatabase(database_);
        long changed = 0;
        ASSERT_EQ(other.open(), 1) << other.getErrorMessage();
        ASSERT_EQ(other.runUpdateCommand("UPDATE [Tavrix Firmware Rules] SET Enabled = 0", changed), 1);
    };
    const testkit::SequenceReport report = runFirmware();

    EXPECT_EQ(testkit::outcomeText(report.segments[0].outcome), std::string("next"));
    EXPECT_EQ(model->receivedImage(), kFirmwareImage);
    EXPECT_EQ(uploads(), Strings{"7"});
    const std::string notCounted =
        "Download begun but not counted in [Tavrix Firmware Rules]: The firmware rule for FW 00000300 changed in "
        "[Tavrix Firmware Rules] while its upload was being counted";
    EXPECT_THAT(warnings(), ElementsAre(kWarningPrefix + notCounted));
    const Strings& shown = report.segments[0].statusTexts;
    EXPECT_EQ(std::count(shown.begin(), shown.end(),
                         "Firmware downloaded (download not counted in [Tavrix Firmware Rules])"),
              1);
}

}  // namespace
