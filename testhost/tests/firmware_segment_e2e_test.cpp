// The firmware-download segment run by the real tavrix-host against the
// simulated sensor on a pseudo-terminal, its supply switched through the
// simulator's control channel, and an SQLite production database made by
// `tavrix-host db init` from the sample schema and the rules of each case.
// The simulated sensor's firmware version is 203 (000000CB).
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "basekit/sql_connection.h"
#include "host_e2e_support.h"

namespace {

using namespace hoste2e;
using Strings = std::vector<std::string>;

// Two whole frames: 00 03 AA BB CC and 00 01 DD.
constexpr const char* kFirmwareText = "00 03 AA BB CC\n00 01 DD\n";
const std::string kFirmwareImage{'\x00', '\x03', '\xAA', '\xBB', '\xCC', '\x00', '\x01', '\xDD'};

class FirmwareSegmentEndToEnd : public ::testing::Test {
protected:
    // The sensor (its image written to image.bin when it ends) and a
    // database with the sample rows and `rules` (INSERT values).
    void start(const Strings& rules, Strings faults = {}) {
        std::string schema = testsupport::TempDir::read(TAVRIX_SAMPLE_SCHEMA);
        for (const std::string& rule : rules)
            schema += "INSERT INTO \"Tavrix Firmware Rules\" (\"Firmware Filename\", Uploads, Enabled, \"Current SW Rev\") "
                      "VALUES (" + rule + ");\n";
        folder.write("schema.sql", schema);
        const e2e::RunResult init = tavrixHost({"db", "init", database(), "--schema", folder.file("schema.sql")});
        ASSERT_EQ(init.exitCode, 0) << describe(init);
        folder.write("firmware.hex", kFirmwareText);
        faults.insert(faults.end(), {"--image-out", folder.file("image.bin"), "--bootloader-quiet", "20000"});
        folder.startSensor(faults);
        folder.write("fw.method", kFirmwareMethod);
    }

    e2e::RunResult run(const std::string& databasePath, const e2e::ErrorWatcher& watcher = {}) {
        const std::string registry = folder.write(
            "registry.ini", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\nSQLServer=\nSQLDatabase=" +
                                databasePath + "\n");
        return tavrixHost({"run", folder.file("fw.method"), "--report", folder.file("report.json")},
                          {{"VELMOR_REGISTRY", registry}}, watcher);
    }

    void abandonTheDownloadWith(int signal);

    std::string database() const { return folder.file("production.db"); }
    std::string rule(const std::string& file, const std::string& uploads, int enabled = 1) const {
        return "'" + file + "', '" + uploads + "', " + std::to_string(enabled) + ", '000000CB'";
    }

    // Uploads of the enabled rules of the sensor's version, in table order.
    Strings uploads() const {
        SQLConnection connection;
        connection.setDatabase(database());
        EXPECT_EQ(connection.open(), 1) << connection.getErrorMessage();
        Strings out;
        auto rows = connection.openFromCommand(
            "SELECT Uploads FROM [Tavrix Firmware Rules] WHERE Enabled = 1 AND [Current SW Rev] = '000000CB'");
        if (!rows) return {"query failed: " + connection.getErrorMessage()};
        while (rows->readRow() == 1) {
            std::string value;
            rows->getValue("Uploads", value, "");
            out.push_back(value);
        }
        return out;
    }

    // The firmware versions the run record holds, before|after (NULL: none).
    std::string recordedVersions() const {
        SQLConnection connection;
        connection.setDatabase(database());
        EXPECT_EQ(connection.open(), 1) << connection.getErrorMessage();
        auto rows = connection.openFromCommand("SELECT firmware_before, firmware_after FROM run_records");
        if (!rows || rows->readRow() != 1) return "no record: " + connection.getErrorMessage();
        std::string before, after;
        rows->getValue("firmware_before", before, "NULL");
        rows->getValue("firmware_after", after, "NULL");
        return before + "|" + after;
    }

    // The firmware segment's status texts in the report.
    Strings firmwareStatusTexts() const {
        Strings out;
        const QJsonObject segment =
            folder.report()["specimens"].toArray()[0].toObject()["segments"].toArray()[1].toObject();
        for (const auto& text : segment["statusTexts"].toArray()) out.push_back(text.toString().toStdString());
        return out;
    }

    // What the sensor's bootloader received, once the sensor has ended.
    std::string imageReceived() {
        folder.stopSensor();
        return testsupport::TempDir::read(folder.file("image.bin"));
    }

    MethodFolder folder;
};

TEST_F(FirmwareSegmentEndToEnd, NoRuleLeavesTheSensorAsItIs) {
    start({});  // the sample's rule for 000000CB is disabled
    const e2e::RunResult r = run(database());
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(outcomes(folder.report()), (Strings{"Online:next", "Firmware:next"}));
    EXPECT_TRUE(uploads().empty());
    EXPECT_EQ(recordedVersions(), "000000CB|000000CB");
    EXPECT_EQ(imageReceived(), "");
    EXPECT_EQ(firmwareStatusTexts(),
              (Strings{"Firmware version read: 000000CB", "Checking firmware revision in database",
                       "No rule for firmware 000000CB: the sensor keeps its firmware"}));
}

TEST_F(FirmwareSegmentEndToEnd, OneRuleCountsTheUploadAndDownloadsItsFile) {
    // A relative name: the file beside the method, whatever the host's current folder.
    start({rule("firmware.hex", "7")});
    const e2e::RunResult r = run(database());
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(outcomes(folder.report()), (Strings{"Online:next", "Firmware:next"}));
    EXPECT_EQ(uploads(), (Strings{"8"}));
    // The simulated bootloader stays until its 20 s of quiet have passed, so
    // the sensor tells no version after the download: the record says
    // unknown rather than the version before.
    EXPECT_EQ(recordedVersions(), "000000CB|NULL");
    EXPECT_EQ(imageReceived(), kFirmwareImage);
    // The report tells the version read, the rule and its file, the
    // download's outcome and the version after, in that order.
    const Strings shown = firmwareStatusTexts();
    ASSERT_GE(shown.size(), 5u);
    EXPECT_EQ(Strings(shown.begin(), shown.begin() + 3),
              (Strings{"Firmware version read: 000000CB", "Checking firmware revision in database",
                       "Rule found for firmware 000000CB: download of " + folder.file("firmware.hex")}));
    EXPECT_EQ(Strings(shown.end() - 2, shown.end()),
              (Strings{"Firmware downloaded (download counted in [Tavrix Firmware Rules], Uploads now 8)",
                       "Firmware version after the download: not read (the sensor did not answer)"}));
}

// Interrupts the run with `signal` once the download has begun and again
// once the first was answered: the download is given up, exit status 130.
void FirmwareSegmentEndToEnd::abandonTheDownloadWith(int signal) {
    // Forty frames of 120 bytes: about ten seconds at the line's pace.
    std::string text;
    for (int frame = 0; frame < 40; ++frame) {
        text += "00 76";
        for (int i = 0; i < 118; ++i) text += " 5A";
        text += "\n";
    }
    folder.write("large.hex", text);
    start({rule(folder.file("large.hex"), "7")}, {"--line-timing"});
    int sent = 0;
    const e2e::RunResult r = run(database(), [&sent, signal](const std::string& err) {
        const bool first = sent == 0 && contains(err, "] Downloading firmware...");
        const bool second = sent == 1 && contains(err, "A second Ctrl-C abandons it");
        if (!first && !second) return 0;
        ++sent;
        return signal;
    });
    ASSERT_EQ(sent, 2) << describe(r);
    // The operator learnt at the first interrupt what runs, for how long,
    // and what a second one leaves behind.
    EXPECT_TRUE(contains(r.err, "tavrix-host: interrupted: the firmware download (")) << r.err;
    EXPECT_TRUE(contains(r.err, "s left) is finished first")) << r.err;
    EXPECT_TRUE(contains(r.err, "leaving the sensor in its bootloader without firmware until a new download"))
        << r.err;
    EXPECT_EQ(r.exitCode, 130) << describe(r);
    const QJsonObject report = folder.report();
    EXPECT_TRUE(report["interrupted"].toBool());
    EXPECT_FALSE(report["passed"].toBool());
    EXPECT_EQ(outcomes(report), (Strings{"Online:next", "Firmware:stopped"}));
    // Its record waits for no database: it is kept for a later flush.
    const QJsonObject specimen = report["specimens"].toArray()[0].toObject();
    EXPECT_FALSE(specimen["recorded"].toBool());
    EXPECT_TRUE(contains(specimen["recordFailure"].toString().toStdString(), "tavrix-host db flush"))
        << specimen["recordFailure"].toString().toStdString();
    EXPECT_EQ(warnings(report), (Strings{"Abort in TavrixAnalogDownloadFirmwareTestSegment : Firmware download "
                                         "abandoned by an interrupt: the sensor is in its bootloader and needs a "
                                         "new firmware download"}));
    EXPECT_LT(imageReceived().size(), 40u * 120u) << "the download stopped short";
}

TEST_F(FirmwareSegmentEndToEnd, AnInterruptLetsTheDownloadFinishAndASecondAbandonsIt) {
    abandonTheDownloadWith(SIGINT);
}

// A request to end and a closed terminal are interrupts as Ctrl-C is.
TEST_F(FirmwareSegmentEndToEnd, SigtermIsTakenAsAnInterrupt) { abandonTheDownloadWith(SIGTERM); }

TEST_F(FirmwareSegmentEndToEnd, SighupIsTakenAsAnInterrupt) { abandonTheDownloadWith(SIGHUP); }

TEST_F(FirmwareSegmentEndToEnd, AnInterruptInThePowerOffWaitSwitchesTheSupplyOnAndCountsNothing) {
    start({rule(folder.file("firmware.hex"), "7")});
    int sent = 0;
    const e2e::RunResult r = run(database(), [&sent](const std::string& err) {
        if (sent > 0 || !contains(err, "] Turning power off...")) return 0;
        ++sent;
        return SIGINT;
    });
    ASSERT_EQ(sent, 1) << describe(r);
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    const QJsonObject report = folder.report();
    EXPECT_TRUE(report["interrupted"].toBool());
    EXPECT_EQ(outcomes(report), (Strings{"Online:next", "Firmware:stopped"}));
    const std::string stopped =
        "Stopped before the firmware download: the sensor was sent to its bootloader and awaits a firmware download "
        "(no download counted); its supply was switched back on";
    EXPECT_EQ(warnings(report), (Strings{"Abort in TavrixAnalogDownloadFirmwareTestSegment : " + stopped}));
    const Strings shown = firmwareStatusTexts();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), stopped);
    EXPECT_EQ(uploads(), (Strings{"7"}));
    EXPECT_EQ(imageReceived(), "");
}

TEST_F(FirmwareSegmentEndToEnd, ASensorSilentToTheBootloaderCommandStillGetsThePowerCycleAndTheDownload) {
    // A silent sensor did not hear the command either: it stays out of its
    // bootloader, and the download that follows fails.
    start({rule(folder.file("firmware.hex"), "7")}, {"--silent-fields", "50"});
    const e2e::RunResult r = run(database());
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    EXPECT_EQ(outcomes(folder.report()), (Strings{"Online:next", "Firmware:post-test"}));
    const std::string failed =
        "Error downloading firmware (the bootloader accepted no frame: no download counted)";
    EXPECT_EQ(warnings(folder.report()), (Strings{"Abort in TavrixAnalogDownloadFirmwareTestSegment : " + failed}));
    EXPECT_EQ(uploads(), (Strings{"7"})) << "a download that never began is not counted";
    const Strings shown = firmwareStatusTexts();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), failed);
}

TEST_F(FirmwareSegmentEndToEnd, ASensorThatCannotTellItsVersionFailsTheSpecimen) {
    // Four refused reads of the version: the method skips to its post-test
    // part, and the specimen must not pass with its other segments not run.
    start({rule(folder.file("firmware.hex"), "7")}, {"--refuse", "47"});
    const e2e::RunResult r = run(database());
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    EXPECT_EQ(outcomes(folder.report()), (Strings{"Online:next", "Firmware:post-test"}));
    EXPECT_EQ(warnings(folder.report()),
              (Strings{"Abort in TavrixAnalogDownloadFirmwareTestSegment : Unable to communicate with sensor, step 1"}));
    EXPECT_EQ(uploads(), (Strings{"7"}));
    EXPECT_EQ(imageReceived(), "");
}

TEST_F(FirmwareSegmentEndToEnd, FailuresBeforeTheBootloaderAreWarningsAndLeaveTheSensorAlone) {
    folder.write("broken.hex", "00 05 AA BB\n");  // a frame cut short
    const struct {
        const char* name;
        Strings rules;
        bool reachable;
        std::string warning;  // the text after "Abort in ... : ", or how it begins
        bool reasonFollows;   // the warning goes on with the reason found
        Strings uploadsAfter;
    } cases[] = {
        {"several rules", {rule(folder.file("firmware.hex"), "7"), rule(folder.file("firmware.hex"), "2")}, true,
         "Invalid record count for Tavrix Analog Firmware of 2 for FW 000000CB", false, {"7", "2"}},
        {"database unreachable", {rule(folder.file("firmware.hex"), "7")}, false, "", true, {"7"}},
        {"bad firmware file", {rule(folder.file("broken.hex"), "7")}, true,
         "Firmware file '" + folder.file("broken.hex") + "' refused before the download: ", true, {"7"}},
        // The count fails: no download follows.
        {"uploads not a count", {rule(folder.file("firmware.hex"), "abc")}, true,
         "Invalid Uploads entry of 'abc' in [Tavrix Firmware Rules] for FW 000000CB: not a whole number", false,
         {"abc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(database());
        start(c.rules);
        const e2e::RunResult r = run(c.reachable ? database() : folder.file("no-such.db"));
        EXPECT_EQ(r.exitCode, 1) << describe(r);
        EXPECT_EQ(outcomes(folder.report()), (Strings{"Online:next", "Firmware:post-test"}));
        const Strings warned = warnings(folder.report());
        ASSERT_EQ(warned.size(), 1u);
        const std::string prefix = "Abort in TavrixAnalogDownloadFirmwareTestSegment : ";
        if (c.reasonFollows) {
            EXPECT_TRUE(warned[0].starts_with(prefix + c.warning)) << warned[0];
            EXPECT_GT(warned[0].size(), prefix.size() + c.warning.size()) << "the reason follows";
        } else {
            EXPECT_EQ(warned[0], prefix + c.warning);
        }
        if (!c.reachable) {
            EXPECT_TRUE(contains(warned[0], "no-such.db")) << warned[0];
        }
        EXPECT_EQ(uploads(), c.uploadsAfter);
        EXPECT_EQ(imageReceived(), "");
        const Strings shown = firmwareStatusTexts();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), "Firmware rule check failed: no download");
    }
}

}  // namespace
