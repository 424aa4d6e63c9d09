#pragma once
// What the tavrix-host end-to-end tests share: the program, the example
// method copied into a scratch folder with the simulated sensor serving
// beside it (its link and power control where the method names them), and
// the report read back.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "basekit/sql_connection.h"
#include "platform/testing/child_process.h"
#include "platform/testing/temp_dir.h"

namespace hoste2e {

// A method that brings the simulated sensor online and then downloads the
// firmware that an enabled rule names for its version.
inline constexpr const char* kFirmwareMethod =
    "[Method]\nName=Firmware\nSegments=Online,Firmware\nPostTest=\n"
    "[Device Sensor]\nClass=TavrixAnalogSerialDevice\nPort=sensor-port\n"
    "[Device Supply]\nClass=SimulatedPowerSupply\nControl=sensor.control\nTimeout=2000\n"
    "[Online]\nClass=TavrixAnalogBringOnlineTestSegment\nPSDevClass=SimulatedPowerSupply\nAbortOnError=1\n"
    "[Firmware]\nClass=TavrixAnalogDownloadFirmwareTestSegment\nPSDevClassName=SimulatedPowerSupply\n";

// The simulated sensor's firmware version (203).
inline constexpr const char* kSimulatedSensorVersion = "000000CB";

// Locks the rule rows of `version` on `holder` (open), as a station that
// counts its own download does, until its transaction ends.
inline void holdFirmwareRule(SQLConnection& holder, const std::string& version) {
    ASSERT_EQ(holder.beginTransaction(), 1) << holder.getErrorMessage();
    long changed = 0;
    ASSERT_EQ(holder.runUpdateCommand(
                  "UPDATE [Tavrix Firmware Rules] SET Uploads = Uploads WHERE [Current SW Rev] = '" + version + "'",
                  changed),
              1)
        << holder.getErrorMessage();
}

// A user data folder of its own for each program started (never the
// user's own folder): a run keeps its record's journal entry there, and the
// next run's start would send what one test left into another test's
// database. A test that follows a journal from run to flush names its own.
inline std::string scratchDataHome() {
    static const testsupport::TempDir folder;
    static std::atomic<int> made{0};
    return folder.file("data-" + std::to_string(++made));
}

inline e2e::RunResult tavrixHost(const std::vector<std::string>& args,
                                 const std::map<std::string, std::string>& env = {},
                                 const e2e::ErrorWatcher& watcher = {},
                                 const std::optional<std::string>& terminalInput = std::nullopt) {
    // No display: the program's own offscreen path, whatever the test machine has.
    std::map<std::string, std::string> environment{
        {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_DATA_HOME", scratchDataHome()}};
    for (const auto& [key, value] : env) environment[key] = value;
    return e2e::runProgram(TAVRIX_HOST, args, environment, 60000, watcher, terminalInput);
}

inline std::string describe(const e2e::RunResult& r) {
    return "exit " + std::to_string(r.exitCode) + "\nstdout:\n" + r.out + "stderr:\n" + r.err;
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A watcher that interrupts the program (SIGINT) once, as soon as its error
// output shows `text`; `sent` tells whether it did.
inline e2e::ErrorWatcher interruptOnceShown(const std::string& text, bool& sent) {
    return [text, &sent](const std::string& err) {
        if (sent || !contains(err, text)) return 0;
        sent = true;
        return SIGINT;
    };
}

// The program's standard output read as a JSON array (the test fails when it
// is not one).
inline QJsonArray jsonArray(const e2e::RunResult& r) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out;
    EXPECT_TRUE(document.isArray()) << r.out;
    return document.array();
}

// One line per object: the values of the keys, joined with "|" (null: "-").
inline std::vector<std::string> summary(const QJsonArray& array, const std::vector<std::string>& keys) {
    std::vector<std::string> out;
    for (const auto& value : array) {
        std::string line;
        for (const std::string& key : keys) {
            const QJsonValue field = value.toObject()[QString::fromStdString(key)];
            std::string text = field.isNull()     ? "-"
                               : field.isString() ? field.toString().toStdString()
                                                  : QString::number(field.toDouble(), 'g', 4).toStdString();
            line += (line.empty() ? "" : "|") + text;
        }
        out.push_back(line);
    }
    return out;
}

// A scratch folder with the shipped example method in it.
class MethodFolder {
public:
    MethodFolder() {
        std::filesystem::copy_file(TAVRIX_EXAMPLE_METHOD, methodPath());
    }
    std::string methodPath() const { return dir_.file("final-test.method"); }
    std::string file(const std::string& name) const { return dir_.file(name); }
    std::string write(const std::string& name, const std::string& text) const { return dir_.write(name, text); }

    // tavrix-sensor-sim serving at the method's Port and Control, with
    // `faults` added; it runs until the folder goes.
    void startSensor(std::vector<std::string> faults = {}) {
        std::vector<std::string> args{"--link", file("sensor-port"), "--control", file("sensor.control"), "--quiet"};
        args.insert(args.end(), faults.begin(), faults.end());
        sensor_ = std::make_unique<e2e::BackgroundProgram>(TAVRIX_SENSOR_SIM, args);
        sensorPath_ = sensor_->readLine(10000);
    }
    const std::string& sensorPath() const { return sensorPath_; }
    // Ends the simulated sensor (it writes its --image-out file as it ends).
    void stopSensor() { sensor_.reset(); }

    QJsonObject report(const std::string& name = "report.json") const {
        return QJsonDocument::fromJson(QByteArray::fromStdString(testsupport::TempDir::read(file(name)))).object();
    }

private:
    testsupport::TempDir dir_;
    std::unique_ptr<e2e::BackgroundProgram> sensor_;  // stopped before the folder goes
    std::string sensorPath_;
};

// The outcomes of the first specimen's segments, in order.
inline std::vector<std::string> outcomes(const QJsonObject& report) {
    std::vector<std::string> out;
    for (const auto& segment : report["specimens"].toArray()[0].toObject()["segments"].toArray())
        out.push_back(segment.toObject()["section"].toString().toStdString() + ":" +
                      segment.toObject()["outcome"].toString().toStdString());
    return out;
}

inline std::vector<std::string> warnings(const QJsonObject& report) {
    std::vector<std::string> out;
    for (const auto& w : report["specimens"].toArray()[0].toObject()["warnings"].toArray())
        out.push_back(w.toString().toStdString());
    return out;
}

}  // namespace hoste2e
