// The operator's station window on its real widgets, with the real brick
// loaded as the host loads it and the simulated sensor in this process
// (its serial port and its supply switch): a passing run recorded and shown
// in the history, a failing run, Stop during a run, a station without a
// database, and a serial number that the sensor gives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "basekit/testing/silent_server.h"
#include "basekit/testing/sql_test_databases.h"
#include "platform/testing/temp_dir.h"
#include "simulator/in_process_line.h"
#include "simulator/power_control_server.h"
#include "simulator/sensor_model.h"
#include "station_history_panel.h"
#include "station_readings.h"
#include "station_segment_list.h"
#include "station_window.h"
#include "uikit/testing/scripted_answers.h"
#include "yield_chart.h"

namespace host {
namespace {

constexpr unsigned kCom = 17;
constexpr uint8_t kCycleTimeField = 0x1C;
constexpr uint8_t kSerialNumberField = 0x19;

std::string methodText(const std::string& control, bool sensorGivesSerial) {
    return "[Method]\n"
           "Name=Station test\n"
           "Segments=Online,WriteCycleTime,ReadVersion" +
           std::string(sensorGivesSerial ? ",ReadSerialNumber" : "") +
           "\n"
           "[Device Sensor]\nClass=TavrixAnalogSerialDevice\nPort=COM17\n"
           "[Device Supply]\nClass=SimulatedPowerSupply\nControl=" + control + "\nTimeout=2000\n"
           "[Device Rod]\nClass=TavrixAnalogProxyDevice\n"
           "[Variables]\nCycleTime=1500\nFirmwareVersion=\"\"\nSerialNumber=\"\"\n"
           "[Online]\nClass=TavrixAnalogBringOnlineTestSegment\nPSDevClass=SimulatedPowerSupply\nAbortOnError=1\n"
           "[WriteCycleTime]\nClass=TavrixAnalogCommunicationTestSegment\nMode=1\nField=28\nVar=CycleTime\n"
           "AbortOnError=1\n"
           "[ReadVersion]\nClass=TavrixAnalogCommunicationTestSegment\nMode=0\nField=71\nVar=FirmwareVersion\n"
           "AbortOnError=1\n" +
           std::string(sensorGivesSerial ? "[ReadSerialNumber]\nClass=TavrixAnalogCommunicationTestSegment\nMode=0\n"
                                           "Field=25\nVar=SerialNumber\nAbortOnError=1\n"
                                         : "");
}

class StationWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = std::make_shared<simulator::SensorModel>();
        wire = simulator::registerSimulatedPort(kCom, model);
        control = dir.file("sensor.control");
        power = std::make_unique<simulator::PowerControlServer>(model);
        ASSERT_EQ(power->start(control), "");
        ::setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
        useRegistry("");
    }
    void TearDown() override {
        window.reset();
        power->stop();
        platform::unregisterInProcessPort(kCom);
        ::unsetenv("VELMOR_REGISTRY");
        ::unsetenv("XDG_DATA_HOME");
        EXPECT_THAT(answers->unexpected(), ::testing::IsEmpty());
    }

    // The registry names this station and, when given, an SQLite database
    // (or, with `server`, a database on that server, waited for at most 2 s).
    void useRegistry(const std::string& database, const std::string& server = "") {
        const std::string registry = dir.write(
            "registry.ini", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\nStationName=line-3\nSQLServer=" +
                                server + "\nSQLDatabase=" + database + "\nSQLLockTimeout=1\nSQLStatementTimeout=2\n");
        ::setenv("VELMOR_REGISTRY", registry.c_str(), 1);
    }

    StationWindow& openWindow(bool sensorGivesSerial = false) {
        const std::string method = dir.write("station.method", methodText(control, sensorGivesSerial));
        auto opened = StationWindow::open({method, TAVRIX_BRICK_PATH, dir.file("reports")});
        if (auto* error = std::get_if<HostError>(&opened)) ADD_FAILURE() << error->message;
        window = std::move(std::get<std::unique_ptr<StationWindow>>(opened));
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *window;
    }

    // Types the serial number as a scanner does, ending with Enter, which
    // starts the run; returns once the run has ended.
    static void scan(StationWindow& w, const QString& serial) {
        w.serialEntry()->clear();
        QTest::keyClicks(w.serialEntry(), serial);
        QTest::keyClick(w.serialEntry(), Qt::Key_Return);
        w.waitForRunEnd();
    }

    static void waitForHistory(StationWindow& w) {
        EXPECT_TRUE(QTest::qWaitFor([&w] { return !w.historyPanel()->refreshing(); }, 20000));
    }

    static std::vector<std::string> states(StationWindow& w) {
        std::vector<std::string> seen;
        for (int row = 0; row < w.segmentList()->topLevelItemCount(); ++row) seen.push_back(w.segmentList()->stateOf(row));
        return seen;
    }

    static QJsonObject readReport(const std::string& path) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(testsupport::TempDir::read(path))).object();
    }

    uikit::testing::ScopedScriptedAnswers answers;
    testsupport::TempDir dir;
    std::shared_ptr<simulator::SensorModel> model;
    simulator::InProcessLine::Controller wire;
    std::unique_ptr<simulator::PowerControlServer> power;
    std::string control;
    std::unique_ptr<StationWindow> window;
};

// A scanned serial number runs the method: every segment passes live in the
// list, the rod's readings come in, PASS, the report is the one `run`
// writes, and the record is stored and shown in the station's history and
// today's yield, read again after the run.
TEST_F(StationWindowTest, APassingRunIsShownReportedRecordedAndCounted) {
    const auto database = sqltest::createSqliteDatabase(dir.file("production.db"),
                                                        testsupport::TempDir::read(TAVRIX_RUN_RECORDS_SCHEMA));
    useRegistry(database.database);
    StationWindow& w = openWindow();
    waitForHistory(w);
    EXPECT_EQ(w.historyPanel()->runList()->topLevelItemCount(), 0);

    std::vector<std::string> seenWhileRunning;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (w.isRunning() && seenWhileRunning.empty() && w.segmentList()->stateOf(0) == "running") {
            seenWhileRunning = states(w);
            EXPECT_FALSE(w.startButton()->isEnabled());
            EXPECT_TRUE(w.stopButton()->isEnabled());
            EXPECT_EQ(w.verdictLabel()->text(), "RUNNING");
        }
    });
    watch.start(20);
    scan(w, "SN-0042");
    watch.stop();

    EXPECT_THAT(seenWhileRunning, ::testing::ElementsAre("running", "waiting", "waiting"));
    EXPECT_THAT(states(w), ::testing::ElementsAre("passed", "passed", "passed"));
    EXPECT_FALSE(w.segmentList()->topLevelItem(0)->text(StationSegmentList::kLastStatus).isEmpty());
    EXPECT_GT(w.segmentList()->topLevelItem(0)->text(StationSegmentList::kSeconds).toDouble(), 3.0)
        << "the supply stays off for 3 s";
    QTreeWidgetItem* rod = w.readingList()->rowOf("Device Rod", 0);
    ASSERT_NE(rod, nullptr);
    EXPECT_GT(rod->text(StationReadings::kCount).toInt(), 10);
    EXPECT_EQ(w.verdictLabel()->text(), "PASS");
    EXPECT_EQ(w.warningList()->count(), 0);
    EXPECT_TRUE(w.startButton()->isEnabled());
    EXPECT_FALSE(w.stopButton()->isEnabled());
    EXPECT_THAT(w.recordLabel()->text().toStdString(), ::testing::HasSubstr("stored"));

    ASSERT_FALSE(w.lastReportPath().empty());
    EXPECT_THAT(w.lastReportPath(), ::testing::EndsWith("-SN-0042.json"));
    EXPECT_THAT(w.reportLabel()->text().toStdString(), ::testing::HasSubstr(w.lastReportPath()));
    const QJsonObject report = readReport(w.lastReportPath());
    EXPECT_TRUE(report["passed"].toBool());
    const QJsonObject specimen = report["specimens"].toArray().at(0).toObject();
    EXPECT_EQ(specimen["variables"].toObject()["SerialNumber"].toString(), "SN-0042");
    EXPECT_TRUE(specimen["recorded"].toBool());
    EXPECT_EQ(specimen["segments"].toArray().size(), 3);
    EXPECT_FALSE(specimen["deviceSamples"].toArray().isEmpty());

    waitForHistory(w);
    ASSERT_EQ(w.historyPanel()->runList()->topLevelItemCount(), 1);
    EXPECT_EQ(w.historyPanel()->runList()->topLevelItem(0)->text(1), "SN-0042");
    EXPECT_EQ(w.historyPanel()->runList()->topLevelItem(0)->text(2), "passed");
    ASSERT_EQ(w.historyPanel()->chart()->hours().size(), 1u);
    EXPECT_EQ(w.historyPanel()->chart()->hours()[0].serialNumbers, 1);
    EXPECT_EQ(w.historyPanel()->chart()->hours()[0].firstPassed, 1);
    EXPECT_TRUE(w.historyPanel()->note()->isHidden());
}

// A field the sensor refuses fails its segment; the rest of the method is
// skipped, the warnings show under FAIL and the report says so.
TEST_F(StationWindowTest, ARefusedFieldFailsItsSegmentAndSkipsTheRest) {
    simulator::FaultSettings faults;
    faults.refusedFields = {kCycleTimeField};
    model->setFaults(faults);
    StationWindow& w = openWindow();
    scan(w, "SN-0043");

    EXPECT_THAT(states(w), ::testing::ElementsAre("passed", "failed", "skipped"));
    EXPECT_EQ(w.verdictLabel()->text(), "FAIL");
    EXPECT_GT(w.warningList()->count(), 0);
    ASSERT_FALSE(w.lastReportPath().empty());
    const QJsonObject report = readReport(w.lastReportPath());
    EXPECT_FALSE(report["passed"].toBool());
    EXPECT_FALSE(report["specimens"].toArray().at(0).toObject()["warnings"].toArray().isEmpty());
}

// Stop (the button, or Escape) during a run ends the running segment at
// once, as Ctrl-C does for `tavrix-host run`: the run is interrupted, no
// verdict, and the report is written; a serial number that is none is
// refused before anything runs.
TEST_F(StationWindowTest, StopEndsTheRunAndABadSerialNumberRunsNothing) {
    StationWindow& w = openWindow();
    EXPECT_FALSE(w.start()) << "an empty entry";
    EXPECT_EQ(w.verdictLabel()->text(), "NOT RUN");
    w.serialEntry()->setText("SN/1");
    EXPECT_FALSE(w.start());
    EXPECT_THAT(w.statusText().toStdString(), ::testing::HasSubstr("not '/'"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("reports")) && !std::filesystem::is_empty(dir.file("reports")));

    // Escape in the segment's status window, which opens over the station
    // and takes the keyboard, stops the run.
    QTimer watch;
    bool sentToStatusWindow = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!w.isRunning() || w.segmentList()->stateOf(0) != "running") return;
        for (QWidget* statusWindow : QApplication::topLevelWidgets())
            if (statusWindow != &w && statusWindow->isVisible() && !sentToStatusWindow) {
                sentToStatusWindow = true;
                EXPECT_EQ(statusWindow->parentWidget(), &w) << "the status window opens over the station";
                EXPECT_EQ(statusWindow->windowTitle(), "Station test");
                statusWindow->activateWindow();
                QTest::keyClick(statusWindow, Qt::Key_Escape);
            }
    });
    watch.start(50);
    w.serialEntry()->setText("SN-0044");
    ASSERT_TRUE(w.start());
    const int status = w.waitForRunEnd();
    watch.stop();
    EXPECT_TRUE(sentToStatusWindow);
    EXPECT_EQ(status, kExitFailed);
    EXPECT_THAT(states(w), ::testing::ElementsAre("stopped", "skipped", "skipped"));
    EXPECT_LT(w.segmentList()->topLevelItem(0)->text(StationSegmentList::kSeconds).toDouble(), 3.0)
        << "stopped during the supply's 3 s off";
    EXPECT_EQ(w.verdictLabel()->text(), "STOPPED");
    EXPECT_THAT(w.verdictDetail()->text().toStdString(), ::testing::HasSubstr("stopped by the operator"));
    // The operator's stop is no verdict on the sensor: the run is interrupted.
    ASSERT_FALSE(w.lastReportPath().empty());
    const QJsonObject report = readReport(w.lastReportPath());
    EXPECT_TRUE(report["interrupted"].toBool());
    const QJsonObject specimen = report["specimens"].toArray().at(0).toObject();
    EXPECT_EQ(specimen["segments"].toArray().at(0).toObject()["outcome"].toString(), "stopped");
}

// Without a database the station runs as before: the record's fate is
// shown per run, and that there is no history is said once. A method that
// reads the serial number takes it from the sensor, not from the entry.
TEST_F(StationWindowTest, WithoutADatabaseTheStationRunsAndTheSensorGivesTheSerialNumber) {
    model->setStoredField(kSerialNumberField, 4711);
    StationWindow& w = openWindow(true);
    EXPECT_TRUE(w.serialEntry()->isReadOnly());
    EXPECT_EQ(w.serialEntry()->placeholderText(), "read from the sensor");

    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(w.start());
        EXPECT_EQ(w.waitForRunEnd(), kExitPassed);
        EXPECT_EQ(w.verdictLabel()->text(), "PASS");
        EXPECT_EQ(w.serialEntry()->text(), "4711");
        EXPECT_THAT(w.recordLabel()->text().toStdString(), ::testing::HasSubstr("not stored"));
        waitForHistory(w);
    }
    EXPECT_FALSE(w.historyPanel()->note()->isHidden());
    EXPECT_THAT(w.historyPanel()->note()->text().toStdString(), ::testing::HasSubstr("No run history"));
    EXPECT_EQ(w.historyPanel()->timesToldUnavailable(), 1);
    EXPECT_EQ(w.historyPanel()->runList()->topLevelItemCount(), 0);
}

// The verdict shows the moment the method ends, while the record still
// waits on a database server that never answers: the window goes on
// handling its events meanwhile, and the record's fate follows, kept in the
// journal.
TEST_F(StationWindowTest, TheVerdictShowsBeforeARecordThatWaitsOnASilentDatabase) {
    sqltest::SilentServer server;
    ASSERT_TRUE(server.silent()) << "the loopback listener's queue did not fill";
    useRegistry("production", server.address());
    StationWindow& w = openWindow();
    w.serialEntry()->setText("SN-0050");
    ASSERT_TRUE(w.start());
    bool verdictWhileRecording = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            verdictWhileRecording = verdictWhileRecording || (w.isRunning() && w.verdictLabel()->text() == "PASS" &&
                                                              w.recordLabel()->text().contains("being stored"));
            return !w.isRunning();
        },
        60000));
    EXPECT_TRUE(verdictWhileRecording) << "the verdict waited for the database";
    EXPECT_EQ(w.verdictLabel()->text(), "PASS");
    EXPECT_THAT(w.recordLabel()->text().toStdString(), ::testing::HasSubstr("not stored"));
    EXPECT_THAT(w.recordLabel()->text().toStdString(), ::testing::HasSubstr("run-records.spool"));
    const QJsonObject specimen = readReport(w.lastReportPath())["specimens"].toArray().at(0).toObject();
    EXPECT_FALSE(specimen["recorded"].toBool());
    EXPECT_TRUE(std::filesystem::exists(dir.file("data/tavrix-analog/run-records.spool")));
}

// Every end of a run leaves the serial number entry ready for the next
// scan, NOT RUN included: a scan replaces what the entry held.
TEST_F(StationWindowTest, AScanAfterNotRunReplacesTheSerialNumber) {
    StationWindow& w = openWindow();
    platform::unregisterInProcessPort(kCom);  // the method's port is gone: the run cannot begin
    scan(w, "SN-014");
    EXPECT_EQ(w.verdictLabel()->text(), "NOT RUN");
    EXPECT_THAT(w.verdictDetail()->text().toStdString(), ::testing::HasSubstr("COM17"));
    QTest::keyClicks(w.serialEntry(), "SN-003");
    EXPECT_EQ(w.serialEntry()->text(), "SN-003");
    wire = simulator::registerSimulatedPort(kCom, model);
}

// The station follows a firmware download (the engine runs it, not the
// window): the segment's status shows the download's progress and time
// left while it runs; the first Stop says at once that the download is
// finished first and how long it has left, a second gives it up.
TEST_F(StationWindowTest, DuringAFirmwareDownloadTheWindowShowsItsProgressAndTakesTwoStops) {
    std::string image;
    for (int line = 0; line < 60; ++line) image += "00 08 11 22 33 44 55 66 77 88\n";
    const std::string firmware = dir.write("firmware.hex", image);
    const auto database = sqltest::createSqliteDatabase(
        dir.file("production.db"),
        sqltest::sampleSchemaText() + testsupport::TempDir::read(TAVRIX_RUN_RECORDS_SCHEMA) +
            "INSERT INTO \"Tavrix Firmware Rules\" (\"Firmware Filename\", Uploads, Enabled, \"Current SW Rev\") "
            "VALUES ('" + firmware + "', '0', 1, '000000CB');\n");
    useRegistry(database.database);
    simulator::FaultSettings slowLine;
    slowLine.replyDelayMs = 40;  // every frame's answer: the download lasts seconds
    model->setFaults(slowLine);
    const std::string method = dir.write(
        "firmware.method",
        "[Method]\nName=Firmware test\nSegments=Online,Firmware\n"
        "[Device Sensor]\nClass=TavrixAnalogSerialDevice\nPort=COM17\n"
        "[Device Supply]\nClass=SimulatedPowerSupply\nControl=" + control + "\nTimeout=2000\n"
        "[Online]\nClass=TavrixAnalogBringOnlineTestSegment\nPSDevClass=SimulatedPowerSupply\nAbortOnError=1\n"
        "[Firmware]\nClass=TavrixAnalogDownloadFirmwareTestSegment\nPSDevClassName=SimulatedPowerSupply\n");
    auto opened = StationWindow::open({method, TAVRIX_BRICK_PATH, dir.file("reports")});
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<StationWindow>>(opened));
    window = std::move(std::get<std::unique_ptr<StationWindow>>(opened));
    StationWindow& w = *window;
    w.show();
    w.serialEntry()->setText("SN-0060");
    ASSERT_TRUE(w.start());

    const auto lastStatus = [&w] { return w.segmentList()->topLevelItem(1)->text(StationSegmentList::kLastStatus); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastStatus().contains("s left)"); }, 60000))
        << "the download's progress never showed; last status: " << lastStatus().toStdString();
    EXPECT_THAT(lastStatus().toStdString(), ::testing::HasSubstr("bytes sent"));
    w.stop();
    EXPECT_THAT(w.statusText().toStdString(), ::testing::HasSubstr("is finished first"));
    EXPECT_THAT(w.statusText().toStdString(), ::testing::HasSubstr("s left)"));
    EXPECT_TRUE(w.isRunning()) << "the download goes on after the first Stop";
    w.stop();
    EXPECT_THAT(w.statusText().toStdString(), ::testing::HasSubstr("is abandoned"));
    w.waitForRunEnd();
    EXPECT_EQ(w.verdictLabel()->text(), "STOPPED");
    EXPECT_EQ(w.lastStatus(), kExitAbandoned);
    EXPECT_THAT(states(w), ::testing::ElementsAre("passed", "stopped"));
}

}  // namespace
}  // namespace host
