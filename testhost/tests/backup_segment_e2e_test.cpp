// The backup-settings segment run by the real tavrix-host against the
// simulated sensor on a pseudo-terminal: the file it writes, a cancel, a
// folder it cannot write and serial numbers that cannot name a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "host_e2e_support.h"

namespace {

using namespace hoste2e;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

// A method that brings the sensor online (when asked) and saves its
// settings into `path`, named after the variable SerialNumber.
std::string backupMethod(const std::string& path, const std::string& serialNumber, bool online = true) {
    std::string text = "[Method]\nName=Backup\nSegments=" + std::string(online ? "Online," : "") +
                       "Backup\nPostTest=\n"
                       "[Device Sensor]\nClass=TavrixAnalogSerialDevice\nPort=sensor-port\n"
                       "[Device Supply]\nClass=SimulatedPowerSupply\nControl=sensor.control\nTimeout=2000\n"
                       "[Variables]\nSerialNumber=\"" + serialNumber + "\"\n"
                       "[Backup]\nClass=TavrixAnalogBackupSettingsTestSegment\nPath=" + path + "\nSNVar=SerialNumber\n";
    if (online) text += "[Online]\nClass=TavrixAnalogBringOnlineTestSegment\nPSDevClass=SimulatedPowerSupply\nAbortOnError=1\n";
    return text;
}

e2e::RunResult runBackup(MethodFolder& folder, const std::string& method, const e2e::ErrorWatcher& watcher = {}) {
    folder.write("backup.method", method);
    return tavrixHost({"run", folder.file("backup.method"), "--report", folder.file("report.json")}, {}, watcher);
}

// The same sensor's backup as the tavrix tool writes it.
std::string toolBackup(const MethodFolder& folder) {
    const std::string path = folder.file("by-tool.DAT");
    const e2e::RunResult r = e2e::runProgram(TAVRIX_TOOL, {"--port", folder.sensorPath(), "backup", path});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    return testsupport::TempDir::read(path);
}

Strings lines(const std::string& text) {
    Strings out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(BackupSegmentEndToEnd, WritesTheFileTheToolWritesNamedAfterTheSerialNumber) {
    MethodFolder folder;
    folder.startSensor();
    fs::create_directory(folder.file("backups"));
    const e2e::RunResult r = runBackup(folder, backupMethod(folder.file("backups") + "/", "12345678"));
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    const QJsonObject report = folder.report();
    EXPECT_EQ(outcomes(report), (Strings{"Online:next", "Backup:next"}));
    const QJsonObject backup = report["specimens"].toArray()[0].toObject()["segments"].toArray()[1].toObject();
    EXPECT_EQ(backup["displayName"].toString(), "Tavrix Analog Backup Settings");
    EXPECT_EQ(backup["statusTexts"].toArray().first().toString(), "Saving Tavrix Analog settings to disk...");

    const std::string written = testsupport::TempDir::read(folder.file("backups/12345678.DAT"));
    EXPECT_EQ(lines(written).size(), 28u) << written;  // the header and 27 fields
    EXPECT_EQ(written, toolBackup(folder));
}

TEST(BackupSegmentEndToEnd, ARelativeFolderIsTakenFromTheMethodFilesFolder) {
    MethodFolder folder;
    folder.startSensor();
    fs::create_directory(folder.file("backups"));
    ASSERT_NE(fs::current_path(), fs::path(folder.file("backups")).parent_path()) << "the test runs elsewhere";
    const e2e::RunResult r = runBackup(folder, backupMethod("backups/", "12345678"));
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(lines(testsupport::TempDir::read(folder.file("backups/12345678.DAT"))).size(), 28u);
}

TEST(BackupSegmentEndToEnd, InterruptCancelsTheBackupWhichNeitherWritesNorReplacesTheFile) {
    // Without a file before, none is written; an earlier backup stays as it was.
    for (const std::string before : {"", "00:00000001\nan earlier backup\n"}) {
        SCOPED_TRACE(before.empty() ? "no file before" : "an earlier backup");
        MethodFolder folder;
        // Slow replies for the first fields of the backup, so that it is
        // still running when the interrupt comes.
        folder.startSensor({"--delay", "200", "--delay-fields", "1,2,3,4,5,6,7,8,9,A,B,D,E,F,10,11,12,13,14,15,16,17"});
        fs::create_directory(folder.file("backups"));
        if (!before.empty()) folder.write("backups/4711.DAT", before);
        bool sent = false;
        const e2e::RunResult r = runBackup(folder, backupMethod(folder.file("backups") + "/", "4711"),
                                           interruptOnceShown("Saving Tavrix Analog settings to disk", sent));
        ASSERT_TRUE(sent) << describe(r);
        EXPECT_EQ(r.exitCode, 1) << describe(r);
        const QJsonObject report = folder.report();
        EXPECT_TRUE(report["interrupted"].toBool());
        EXPECT_EQ(outcomes(report), (Strings{"Online:next", "Backup:stopped"}));

        // A file with fields never read would pass for a backup.
        if (before.empty()) EXPECT_FALSE(fs::exists(folder.file("backups/4711.DAT")));
        else EXPECT_EQ(testsupport::TempDir::read(folder.file("backups/4711.DAT")), before);
        const Strings w = warnings(report);
        ASSERT_FALSE(w.empty());
        EXPECT_TRUE(contains(w[0], "Backup cancelled: no file written")) << w[0];
    }
}

TEST(BackupSegmentEndToEnd, AFailedBackupFailsTheRunWhetherOrNotAnOperatorConfirmedIt) {
    // The sensor goes away in the middle of the backup's reads.
    for (const bool terminal : {true, false}) {
        SCOPED_TRACE(terminal ? "confirmed at the terminal" : "no terminal");
        MethodFolder folder;
        folder.startSensor({"--gone-after", "16"});
        fs::create_directory(folder.file("backups"));
        folder.write("backup.method", backupMethod(folder.file("backups") + "/", "4711"));
        const e2e::RunResult r =
            tavrixHost({"run", folder.file("backup.method"), "--report", folder.file("report.json")}, {}, {},
                       terminal ? std::optional<std::string>("\n") : std::nullopt);
        EXPECT_EQ(r.exitCode, 1) << describe(r);
        EXPECT_EQ(contains(r.err, "no display and no terminal"), !terminal) << r.err;
        EXPECT_FALSE(fs::exists(folder.file("backups/4711.DAT")));
        const Strings w = warnings(folder.report());
        ASSERT_FALSE(w.empty()) << describe(r);
        EXPECT_TRUE(contains(w[0], "Abort in TavrixAnalogBackupSettingsTestSegment : Error backingup")) << w[0];
    }
}

TEST(BackupSegmentEndToEnd, AFolderThatCannotBeWrittenIsABadMethodAndAFailedWriteIsAFailedRun) {
    MethodFolder folder;
    folder.startSensor();
    folder.write("plain.txt", "not a folder");
    for (const std::string& path : {folder.file("missing") + "/", folder.file("plain.txt") + "/", std::string()}) {
        SCOPED_TRACE(path);
        const e2e::RunResult r = runBackup(folder, backupMethod(path, "12345678", false));
        EXPECT_EQ(r.exitCode, 2) << describe(r);
        EXPECT_TRUE(contains(r.err, "[Backup] Can not access path")) << r.err;
    }
    // The folder can be written, but the file's name is taken by a folder.
    fs::create_directories(folder.file("backups/12345678.DAT"));
    const e2e::RunResult r = runBackup(folder, backupMethod(folder.file("backups") + "/", "12345678"));
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    // Without a terminal the failure box is answered by no one, which the
    // host adds as a warning of its own after the segment's.
    ASSERT_GE(warnings(folder.report()).size(), 1u);
    EXPECT_TRUE(contains(warnings(folder.report())[0], "Error backingup Tavrix Analog Device Settings"))
        << warnings(folder.report())[0];
}

TEST(BackupSegmentEndToEnd, ASerialNumberThatCannotNameAFileInTheFolderIsRefusedWithAWarning) {
    MethodFolder folder;
    folder.startSensor();
    fs::create_directory(folder.file("backups"));
    for (const std::string serial : {"../escaped", "sub/dir", "..", ""}) {
        SCOPED_TRACE("\"" + serial + "\"");
        const e2e::RunResult r = runBackup(folder, backupMethod(folder.file("backups") + "/", serial, false));
        EXPECT_EQ(r.exitCode, 1) << describe(r);
        EXPECT_EQ(outcomes(folder.report()), (Strings{"Backup:next"}));
        ASSERT_EQ(warnings(folder.report()).size(), 1u);
        EXPECT_EQ(warnings(folder.report())[0],
                  "Abort in TavrixAnalogBackupSettingsTestSegment : The serial number \"" + serial +
                      "\" cannot name a backup file in \"" + folder.file("backups") + "/\"; no backup was written");
    }
    EXPECT_TRUE(fs::is_empty(folder.file("backups")));
    EXPECT_FALSE(fs::exists(folder.file("escaped.DAT")));
}

}  // namespace
