// The run records of the real tavrix-host against the simulated sensor: a
// run writes its record with every field, on SQLite and PostgreSQL; a
// database without the run-record tables still runs, spools its records and
// takes them once `db upgrade` and `db flush` have run; a database that is
// gone at the end of the run leaves the verdict alone and the record in the
// spool, which `db flush` sends later, keeping what it cannot send.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "basekit/testing/silent_server.h"
#include "host_e2e_support.h"
#include "record_database.h"

namespace {

using namespace hoste2e;
using recordtest::Engine;
using recordtest::RecordDatabase;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

// Runs the host program end to end against a simulated sensor and checks what it stores in a
// production database, its report and its spool file. RunRecordsEndToEnd runs each of its tests
// once for SQLite and once for PostgreSQL, and every call passes the registry file and a private
// data home, so the spool lives inside the test folder. The tests follow the order the host needs:
// tables missing means spooling until db upgrade and then db flush. A database gone at the end
// leaves a spool that flush empties except for lines it cannot send, and a process killed mid-send
// leaves a journal entry for the next run. kDevices holds the device and Online sections every
// method here shares.
constexpr const char* kDevices =
    "[Device Sensor]\nClass=TavrixAnalogSerialDevice\nPort=sensor-port\n"
    "[Device Supply]\nClass=SimulatedPowerSupply\nControl=sensor.control\nTimeout=2000\n"
    "[Online]\nClass=TavrixAnalogBringOnlineTestSegment\nPSDevClass=SimulatedPowerSupply\nAbortOnError=1\n";

// Brings the sensor online, checks its firmware (the sample has no rule in
// force for its version), reads its serial number into SN and backs it up
// under that name: the backup names SN as the serial number, not the
// variable SerialNumber.
std::string recordedMethod(const std::string& backups) {
    // SerialNumber holds decoy text, so a record that took its serial from it instead of SN would
    // show up in serial_number.
    return std::string("[Method]\nName=Recorded test\nSegments=Online,Firmware,ReadSerial,Backup\nPostTest=\n") + kDevices +
           "[Variables]\nCycleTime=1500\nSN=\"\"\nSerialNumber=\"not the serial\"\n"
           "[Firmware]\nClass=TavrixAnalogDownloadFirmwareTestSegment\nPSDevClassName=SimulatedPowerSupply\n"
           "[ReadSerial]\nClass=TavrixAnalogCommunicationTestSegment\nMode=0\nField=25\nVar=SN\nAbortOnError=1\n"
           "[Backup]\nClass=TavrixAnalogBackupSettingsTestSegment\nPath=" + backups + "/\nSNVar=SN\n";
}

// One segment and no variables, for tests where only whether and where the record goes matters.
std::string onlineMethod() { return std::string("[Method]\nName=Online only\nSegments=Online\nPostTest=\n") + kDevices; }

Strings lines(const std::string& text) {
    Strings out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Counts overlapping matches too, as each search resumes one character past the last hit; used to
// check a message appears exactly once.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A line that is not a JSON object yields an empty object, so lookups on it return empty values
// instead of failing.
QJsonObject jsonObject(const std::string& line) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
}

class RunRecordsEndToEnd : public ::testing::TestWithParam<Engine> {
protected:
    // The spool path under the data home passed as XDG_DATA_HOME, so it matches where the host
    // writes.
    std::string spoolPath() const { return folder.file("data/tavrix-analog/run-records.spool"); }

    // Every host call gets the registry and the folder's data home, so runs and later db commands
    // share one spool.
    e2e::RunResult host(const std::vector<std::string>& args, const std::string& registry) {
        return tavrixHost(args, {{"VELMOR_REGISTRY", registry}, {"XDG_DATA_HOME", folder.file("data")}});
    }
    // Rewrites the method each time, keeping the method and report paths the same for every run in
    // a test.
    e2e::RunResult run(const std::string& method, const std::string& registry, int specimens = 1) {
        folder.write("test.method", method);
        return host({"run", folder.file("test.method"), "--report", folder.file("report.json"), "--specimens",
                     std::to_string(specimens)},
                    registry);
    }
    QJsonArray specimens() const { return folder.report()["specimens"].toArray(); }

    MethodFolder folder;
};

// On a database with both schemas, one run must store one run_records row and one run_segments row
// per report segment, matching the report, and history must find it by serial number.
TEST_P(RunRecordsEndToEnd, ARunWritesItsRecordWithEveryField) {
    const RecordDatabase database(GetParam(), sqltest::sampleSchemaText() + recordtest::runRecordsSchemaText(),
                                  folder.file("production.db"));
    RECORDTEST_REQUIRE(database);
    fs::create_directory(folder.file("backups"));
    folder.startSensor();
    // The station name given here is what the record must carry as its station.
    const std::string registryPath = folder.write("registry.ini", database.registryText("Line 3 / station 2"));

    const e2e::RunResult r = run(recordedMethod(folder.file("backups")), registryPath);
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_FALSE(contains(r.err, "not recorded")) << r.err;
    const QJsonObject specimen = specimens()[0].toObject();
    EXPECT_TRUE(folder.report()["recorded"].toBool());
    EXPECT_TRUE(specimen["recorded"].toBool());
    EXPECT_FALSE(specimen.contains("recordFailure"));

    const Strings runs = database.rows(
        "SELECT record_id, station, method_name, method_file, specimen, outcome, test_status, serial_number, "
        "firmware_before, firmware_after, failed_segment, started, ended FROM run_records",
        {"station", "method_name", "method_file", "specimen", "outcome", "test_status", "serial_number",
         "firmware_before", "firmware_after", "failed_segment"});
    // The serial comes from the simulated sensor, firmware matches before and after since no rule
    // applies to the sample, and a passed run has no failed segment, shown as <null>.
    EXPECT_EQ(runs, Strings{"Line 3 / station 2|Recorded test|" + folder.file("test.method") +
                            "|Specimen 1|passed|0|123456|000000CB|000000CB|<null>"});
    const Strings times = database.rows("SELECT started, ended FROM run_records", {"started", "ended"});
    ASSERT_EQ(times.size(), 1u);
    // UTC stamps with milliseconds; their fixed width lets EXPECT_LT and EXPECT_GE compare them as
    // text in time order.
    const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    // rows joins columns with a bar, so started lies before it and ended after it.
    const std::string started = times[0].substr(0, times[0].find('|'));
    const std::string ended = times[0].substr(times[0].find('|') + 1);
    EXPECT_TRUE(std::regex_match(started, stamp) && std::regex_match(ended, stamp)) << times[0];
    EXPECT_LT(started, ended);
    EXPECT_EQ(started, specimen["started"].toString().toStdString());
    EXPECT_EQ(ended, specimen["ended"].toString().toStdString());

    // The segments as the report shows them, in run order.
    Strings expectedSegments;
    std::vector<double> expectedSeconds;
    // Each expected row is built from the report: post_test and failed are expected as 0 for every
    // segment, and status texts are joined by newlines as the table stores them.
    for (const auto& value : specimen["segments"].toArray()) {
        const QJsonObject segment = value.toObject();
        std::string texts;
        for (const auto& text : segment["statusTexts"].toArray())
            texts += (texts.empty() ? "" : "\n") + text.toString().toStdString();
        expectedSegments.push_back(segment["section"].toString().toStdString() + "|" +
                                   segment["class"].toString().toStdString() + "|0|" +
                                   segment["outcome"].toString().toStdString() + "|0|" + texts);
        expectedSeconds.push_back(segment["seconds"].toDouble());
    }
    EXPECT_EQ(database.rows("SELECT section, class_name, post_test, outcome, failed, status_texts FROM run_segments "
                            "ORDER BY ordinal",
                            {"section", "class_name", "post_test", "outcome", "failed", "status_texts"}),
              expectedSegments);
    // Four segments in run order; the last, Backup, must carry the settings-saving text.
    EXPECT_EQ(expectedSegments.size(), 4u);
    EXPECT_TRUE(contains(expectedSegments[3], "Saving Tavrix Analog settings to disk...")) << expectedSegments[3];
    const Strings seconds = database.rows("SELECT seconds FROM run_segments ORDER BY ordinal", {"seconds"});
    ASSERT_EQ(seconds.size(), expectedSeconds.size());
    // Seconds are compared as parsed doubles, so the database's number formatting does not matter;
    // each must exceed zero.
    for (std::size_t i = 0; i < seconds.size(); ++i) {
        EXPECT_GT(expectedSeconds[i], 0.0);
        EXPECT_DOUBLE_EQ(std::stod(seconds[i]), expectedSeconds[i]) << expectedSegments[i];
    }
    EXPECT_TRUE(database.rows("SELECT warning FROM run_warnings", {"warning"}).empty());
    // Every variable is stored, numbers with is_text 0, and _TestStatus appears though the method
    // never declares it.
    EXPECT_EQ(database.rows("SELECT name, is_text, value FROM run_variables ORDER BY name", {"name", "is_text", "value"}),
              (Strings{"CycleTime|0|1500", "SN|1|123456", "SerialNumber|1|not the serial", "_TestStatus|0|0"}));
    // The station's state for the line's view: idle after the run, with the
    // serial number the run ended with, updated no earlier than it ended.
    const Strings state = database.rows(
        "SELECT station, method_name, serial_number, segment, state, updated FROM station_states",
        {"station", "method_name", "serial_number", "segment", "state", "updated"});
    ASSERT_EQ(state.size(), 1u);
    // All but the last column, the update stamp, which is compared with ended below; segment is
    // null because the station is idle.
    EXPECT_EQ(state[0].substr(0, state[0].rfind('|')), "Line 3 / station 2|Recorded test|123456|<null>|idle");
    EXPECT_GE(state[0].substr(state[0].rfind('|') + 1), ended);

    // history reads it back.
    const e2e::RunResult history = host({"history", "123456", "--json"}, registryPath);
    ASSERT_EQ(history.exitCode, 0) << describe(history);
    // history prints a JSON array of matching runs; one stored run gives one entry built from its
    // record.
    const QJsonArray found = QJsonDocument::fromJson(QByteArray::fromStdString(history.out)).array();
    ASSERT_EQ(found.size(), 1) << history.out;
    const QJsonObject first = found[0].toObject();
    EXPECT_EQ(first["station"].toString(), "Line 3 / station 2");
    EXPECT_EQ(first["method"].toString(), "Recorded test");
    EXPECT_EQ(first["serial"].toString(), "123456");
    EXPECT_EQ(first["outcome"].toString(), "passed");
    EXPECT_EQ(first["started"].toString().toStdString(), started);
    EXPECT_TRUE(first["failedSegment"].isNull());
}

// Against the sample schema alone, both specimens must pass while each record fails with a reason
// naming the missing tables, the upgrade command and the spool path, and both records must be
// spooled.
TEST_P(RunRecordsEndToEnd, WithoutTheTablesTheRunsAreSpooledUntilUpgradeAndFlush) {
    const RecordDatabase database(GetParam(), sqltest::sampleSchemaText(), folder.file("production.db"));
    RECORDTEST_REQUIRE(database);
    folder.startSensor();
    const std::string registry = folder.write("registry.ini", database.registryText("Old station"));

    const e2e::RunResult r = run(onlineMethod(), registry, 2);
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    // Two specimens but one hint: the upgrade advice is given once per run, not once per record.
    EXPECT_EQ(count(r.err, "tavrix-host db upgrade"), 1u) << "said once: " << r.err;
    EXPECT_FALSE(folder.report()["recorded"].toBool());
    ASSERT_EQ(specimens().size(), 2);
    for (const auto& value : specimens()) {
        const QJsonObject specimen = value.toObject();
        EXPECT_TRUE(specimen["passed"].toBool());
        EXPECT_FALSE(specimen["recorded"].toBool());
        const std::string why = specimen["recordFailure"].toString().toStdString();
        EXPECT_TRUE(contains(why, "lacks the run-record tables") && contains(why, "tavrix-host db upgrade") &&
                    contains(why, spoolPath()))
            << why;
    }
    const std::string spooled = testsupport::TempDir::read(spoolPath());
    const Strings spooledLines = lines(spooled);
    ASSERT_EQ(spooledLines.size(), 2u) << spooled;
    Strings ids;
    // Ids are taken from the spool now, to match against run_records after the flush.
    for (const std::string& line : spooledLines) ids.push_back(jsonObject(line)["record"].toObject()["id"].toString().toStdString());

    // Before the upgrade nothing can be sent, and nothing is lost.
    const e2e::RunResult early = host({"db", "flush"}, registry);
    // Exit code 2, with the spool left exactly as it was.
    EXPECT_EQ(early.exitCode, 2) << describe(early);
    EXPECT_TRUE(contains(early.err, "tavrix-host db upgrade")) << early.err;
    EXPECT_EQ(testsupport::TempDir::read(spoolPath()), spooled);

    const e2e::RunResult upgraded = host({"db", "upgrade"}, registry);
    ASSERT_EQ(upgraded.exitCode, 0) << describe(upgraded);
    EXPECT_TRUE(contains(upgraded.out, "added the run-record tables")) << upgraded.out;
    // A second upgrade must change nothing and say the tables are already there.
    const e2e::RunResult again = host({"db", "upgrade"}, registry);
    EXPECT_EQ(again.exitCode, 0) << describe(again);
    EXPECT_TRUE(contains(again.out, "has the run-record tables already")) << again.out;
    // The sample's firmware rules table keeps its four rows, so upgrade only adds tables.
    EXPECT_EQ(database.rows("SELECT count(*) AS n FROM \"Tavrix Firmware Rules\"", {"n"}), Strings{"4"})
        << "the system's tables stay as they are";

    const e2e::RunResult flushed = host({"db", "flush"}, registry);
    ASSERT_EQ(flushed.exitCode, 0) << describe(flushed);
    EXPECT_TRUE(contains(flushed.out, "sent 2 run record(s)")) << flushed.out;
    EXPECT_FALSE(fs::exists(spoolPath()));
    // Sorted to line up with the ORDER BY record_id of the query below.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(database.rows("SELECT record_id, station, outcome FROM run_records ORDER BY record_id",
                            {"record_id", "station", "outcome"}),
              (Strings{ids[0] + "|Old station|passed", ids[1] + "|Old station|passed"}));
    // One segment per record, since the method has only Online.
    EXPECT_EQ(database.rows("SELECT count(*) AS n FROM run_segments", {"n"}), Strings{"2"});

    // A flush with no spool left succeeds and says nothing is waiting.
    const e2e::RunResult nothingLeft = host({"db", "flush"}, registry);
    EXPECT_EQ(nothingLeft.exitCode, 0) << describe(nothingLeft);
    EXPECT_TRUE(contains(nothingLeft.out, "no run records waiting")) << nothingLeft.out;
}

INSTANTIATE_TEST_SUITE_P(Engines, RunRecordsEndToEnd, ::testing::Values(Engine::sqlite, Engine::postgres),
                         recordtest::engineName);

// Runs with no database named, then with one whose file does not exist, then fills the spool with
// four kinds of lines and checks what flush sends and what it keeps.
TEST(RunRecordsSpool, ADatabaseGoneAtTheEndKeepsTheVerdictAndFlushSendsTheRecordLater) {
    MethodFolder folder;
    folder.startSensor();
    folder.write("test.method", onlineMethod());
    const std::string spoolPath = folder.file("data/tavrix-analog/run-records.spool");
    const auto run = [&](const std::string& registry) {
        return tavrixHost({"run", folder.file("test.method"), "--report", folder.file("report.json")},
                          {{"VELMOR_REGISTRY", registry}, {"XDG_DATA_HOME", folder.file("data")}});
    };

    // Without a database named there is nowhere to send a record later.
    const e2e::RunResult unnamed = run(folder.write("unnamed.ini", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\nX=1\n"));
    // With no database named, the run still exits 0, reports it was not recorded, and writes no
    // spool, having no target to flush to later.
    ASSERT_EQ(unnamed.exitCode, 0) << describe(unnamed);
    EXPECT_FALSE(folder.report()["recorded"].toBool());
    EXPECT_TRUE(contains(unnamed.err, "run not recorded: no production database is named")) << unnamed.err;
    EXPECT_FALSE(fs::exists(spoolPath));

    const std::string database = folder.file("gone.db");
    // SQLServer is empty and SQLDatabase names gone.db, a file that does not exist during the run.
    const std::string registry = folder.write(
        "registry.ini", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\nSQLServer=\nSQLDatabase=" + database + "\n");
    const e2e::RunResult r = run(registry);
    // The verdict, exit code 0, does not depend on whether the record was stored.
    ASSERT_EQ(r.exitCode, 0) << "the verdict stays: " << describe(r);
    EXPECT_EQ(count(r.err, "not recorded"), 1u) << r.err;
    const QJsonObject specimen = folder.report()["specimens"].toArray()[0].toObject();
    EXPECT_TRUE(specimen["passed"].toBool());
    EXPECT_FALSE(specimen["recorded"].toBool());
    EXPECT_TRUE(contains(specimen["recordFailure"].toString().toStdString(), "gone.db")) << specimen["recordFailure"].toString().toStdString();
    const Strings spooled = lines(testsupport::TempDir::read(spoolPath));
    ASSERT_EQ(spooled.size(), 1u);

    // A broken line, a line that is no record, and a record that the
    // database refuses (a warning its table does not take) stay.
    QJsonObject refusedEntry = jsonObject(spooled[0]);
    QJsonObject refusedRecord = refusedEntry["record"].toObject();
    refusedRecord["id"] = "refused-record";
    refusedRecord["warnings"] = QJsonArray{"refuse me"};
    refusedEntry["record"] = refusedRecord;
    // A line cut off in the middle of its object.
    const std::string broken = "{\"reason\": \"cut short\", \"record\": {\"id\": \"x\"";
    // Valid JSON, but station is a number.
    const std::string noRecord = "{\"reason\": \"x\", \"record\": {\"id\": \"y\", \"station\": 5}}";
    const std::string refusedLine = QJsonDocument(refusedEntry).toJson(QJsonDocument::Compact).toStdString();
    folder.write("data/tavrix-analog/run-records.spool",
                 spooled[0] + "\n" + broken + "\n" + noRecord + "\n" + refusedLine + "\n");

    // The sample schema plus a run_warnings table whose CHECK rejects the text refuse me.
    const std::string schema = folder.write(
        "schema.sql", sqltest::sampleSchemaText() +
                          "CREATE TABLE run_warnings (record_id VARCHAR(64) NOT NULL REFERENCES run_records (record_id), "
                          "ordinal INTEGER NOT NULL, warning TEXT NOT NULL CHECK (warning <> 'refuse me'), "
                          "PRIMARY KEY (record_id, ordinal));\n");
    // db init creates the database at the path the registry names, so the flush below reaches it.
    const e2e::RunResult init = tavrixHost({"db", "init", database, "--schema", schema});
    ASSERT_EQ(init.exitCode, 0) << describe(init);

    const e2e::RunResult flushed = tavrixHost({"db", "flush"}, {{"VELMOR_REGISTRY", registry}, {"XDG_DATA_HOME", folder.file("data")}});
    // Exit 1 because lines stayed, though one record was sent.
    EXPECT_EQ(flushed.exitCode, 1) << describe(flushed);
    EXPECT_TRUE(contains(flushed.out, "sent 1 run record(s)") && contains(flushed.out, "3 kept")) << flushed.out;
    EXPECT_TRUE(contains(flushed.err, spoolPath + " line 2 is not a run record (not JSON")) << flushed.err;
    EXPECT_TRUE(contains(flushed.err, spoolPath + " line 3 is not a run record (\"station\" is not a text)")) << flushed.err;
    // A record the database refuses is reported by its id.
    EXPECT_TRUE(contains(flushed.err, spoolPath + " line 4 (record refused-record")) << flushed.err;

    const Strings left = lines(testsupport::TempDir::read(spoolPath));
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0], broken);
    EXPECT_EQ(left[1], noRecord);
    const QJsonObject keptRefused = jsonObject(left[2]);
    // The refused entry stays with a new reason saying the database refused it, while its record
    // is unchanged.
    EXPECT_TRUE(contains(keptRefused["reason"].toString().toStdString(), "refused it")) << left[2];
    EXPECT_EQ(keptRefused["record"].toObject(), refusedRecord);

    // Reads run_records directly: the refused record must have no row, so its record and its
    // warnings are not stored in part.
    SQLConnection connection;
    connection.setDatabase(database);
    ASSERT_EQ(connection.open(), 1) << connection.getErrorMessage();
    auto rows = connection.openFromCommand("SELECT record_id FROM run_records ORDER BY record_id");
    ASSERT_TRUE(rows);
    Strings stored;
    while (rows->readRow() == 1) {
        std::string id;
        rows->getValue("record_id", id, "");
        stored.push_back(id);
    }
    EXPECT_EQ(stored, Strings{jsonObject(spooled[0])["record"].toObject()["id"].toString().toStdString()})
        << "the refused record is not there in part";
}

// The evidence comes before the database: a process killed while its record
// waits on a server that never answers leaves its report and the record's
// journal entry; the next run sends that record once its own is stored, and
// `db flush` stores nothing twice when the journal still holds a record
// that reached the database.
TEST(RunJournalEndToEnd, AKillWhileTheRecordWaitsOnTheDatabaseLeavesReportAndJournal) {
    // A silent server keeps the record's write waiting while the test kills the host, then checks
    // the report and journal, and that a later run and a flush store the record exactly once.
    MethodFolder folder;
    folder.startSensor();
    folder.write("test.method", onlineMethod());
    sqltest::SilentServer server;
    // The server is only useful once its listener's queue is full, so connections hang instead of
    // being answered or refused.
    ASSERT_TRUE(server.silent()) << "the loopback listener's queue did not fill";
    const std::string spool = folder.file("data/tavrix-analog/run-records.spool");
    const std::string waiting = folder.write(
        "waiting.ini", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\nSQLServer=" + server.address() +
                           "\nSQLDatabase=production\nSQLLockTimeout=20\nSQLStatementTimeout=30\n");
    bool killed = false;
    const e2e::RunResult r = tavrixHost(
        {"run", folder.file("test.method"), "--report", folder.file("report.json")},
        {{"VELMOR_REGISTRY", waiting}, {"XDG_DATA_HOME", folder.file("data")}}, [&](const std::string&) {
            // The first call polls for the journal up to 300 times at 100 ms, about 30 s, then
            // returns SIGKILL; later calls return 0.
            if (killed) return 0;
            // The journal entry appears once the method has ended; the
            // record then waits on the silent server for up to 30 s.
            for (int tries = 0; tries < 300 && !fs::exists(spool); ++tries)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            killed = true;
            return SIGKILL;
        });
    ASSERT_TRUE(killed) << describe(r);
    // An exit code of -1 marks the killed process.
    EXPECT_EQ(r.exitCode, -1) << "killed\n" << describe(r);

    ASSERT_TRUE(fs::exists(folder.file("report.json"))) << describe(r);
    const QJsonObject specimen = folder.report()["specimens"].toArray()[0].toObject();
    EXPECT_TRUE(specimen["passed"].toBool());
    EXPECT_FALSE(specimen["recorded"].toBool());
    // The report is written before the record is sent, so it names the record as on its way.
    EXPECT_EQ(specimen["recordFailure"].toString(), "in the journal, on its way to the production database");
    const Strings journal = lines(testsupport::TempDir::read(spool));
    ASSERT_EQ(journal.size(), 1u);
    const QJsonObject entry = jsonObject(journal[0]);
    const std::string id = entry["record"].toObject()["id"].toString().toStdString();
    // The journal entry matches the report's specimen by its start stamp.
    EXPECT_EQ(entry["record"].toObject()["started"].toString(), specimen["started"].toString());
    EXPECT_THAT(entry["reason"].toString().toStdString(), ::testing::HasSubstr("not sent yet"));

    // A SQLite database with both schemas for the next run to reach.
    const RecordDatabase database(Engine::sqlite, sqltest::sampleSchemaText() + recordtest::runRecordsSchemaText(),
                                  folder.file("production.db"));
    const std::string registry = folder.write("registry.ini", database.registryText("line-1"));
    const std::map<std::string, std::string> env{{"VELMOR_REGISTRY", registry}, {"XDG_DATA_HOME", folder.file("data")}};
    // The next run, once the database has taken its own record, sends what
    // the killed one left.
    const e2e::RunResult next =
        tavrixHost({"run", folder.file("test.method"), "--report", folder.file("next.json")}, env);
    EXPECT_EQ(next.exitCode, 0) << describe(next);
    // The next run sends its own record first, then what earlier runs left in the journal.
    EXPECT_TRUE(contains(next.err, "records left in the journal by earlier runs: sent 1 run record(s)"))
        << describe(next);
    EXPECT_FALSE(fs::exists(spool));
    const auto stored = [&] { return database.rows("SELECT record_id FROM run_records ORDER BY started", {"record_id"}); };
    const Strings both = stored();
    ASSERT_EQ(both.size(), 2u);
    // Ordered by started, the killed run's older record comes first.
    EXPECT_EQ(both[0], id);

    // Killed after the commit and before its entry was taken out: the
    // next flush finds the record there and stores nothing twice.
    folder.write("data/tavrix-analog/run-records.spool", journal[0] + "\n");
    const e2e::RunResult again = tavrixHost({"db", "flush"}, env);
    EXPECT_EQ(again.exitCode, 0) << describe(again);
    EXPECT_TRUE(contains(again.out, "sent 0 run record(s)")) << describe(again);
    // Flush counts the record as already there instead of inserting it again, so the stored rows
    // stay the same.
    EXPECT_TRUE(contains(again.out, "1 were there already")) << describe(again);
    EXPECT_FALSE(fs::exists(spool));
    EXPECT_EQ(stored(), both);
}

}  // namespace
