#pragma once
// `tavrix-host station METHOD`: the line operator's window. The serial
// number entry (typed or scanned; read from the sensor when the method
// reads it), Start (Enter, F5) and Stop (Esc); the method's segments filling
// in as they run; the readings of the devices that offer values; at the end
// a large PASS or FAIL with the warnings (STOPPED when the operator stopped
// it: no verdict), the report written and the fate of the specimen's run
// record; below, the station's last runs and today's
// first-pass yield per hour, read again after each run.
//
// A run is the run of `tavrix-host run METHOD --serial SN --report FILE`:
// the same runner, the same report, one specimen. User-interface thread
// only.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "host_exit.h"
#include "method_plan.h"
#include "method_runner.h"

namespace host {

class StationHistoryPanel;
class StationReadings;
class StationSegmentList;

struct StationOptions {
    std::string methodPath;
    std::string brickPath;      // empty: defaultBrickPath()
    std::string reportsFolder;  // empty: defaultReportsFolder()
};

// $XDG_DATA_HOME/tavrix-analog/reports (~/.local/share/... without it).
std::string defaultReportsFolder();

class StationWindow : public QMainWindow {
public:
    // The window on the method, or what is wrong with the method file.
    static std::variant<std::unique_ptr<StationWindow>, HostError> open(const StationOptions& options);
    ~StationWindow() override;

    // Runs the method once for the serial number in the entry; the run's
    // exit status, kExitBadMethod when the entry holds no serial number or
    // the report's folder cannot be made (nothing ran then).
    int start();
    // Stops the run under way, as Ctrl-C stops `tavrix-host run`.
    void stop();
    bool isRunning() const { return running_; }

    // What tests and the screenshots look at.
    QLineEdit* serialEntry() const { return serial_; }
    QPushButton* startButton() const { return start_; }
    QPushButton* stopButton() const { return stop_; }
    StationSegmentList* segmentList() const { return segments_; }
    StationReadings* readingList() const { return readings_; }
    QLabel* verdictLabel() const { return verdict_; }
    QLabel* verdictDetail() const { return verdictDetail_; }
    QListWidget* warningList() const { return warnings_; }
    QLabel* reportLabel() const { return report_; }
    QLabel* recordLabel() const { return record_; }
    StationHistoryPanel* historyPanel() const { return history_; }
    // The report file of the last run ("": none written).
    const std::string& lastReportPath() const { return lastReport_; }
    QString statusText() const;

protected:
    void closeEvent(QCloseEvent* event) override;


private:
    StationWindow(StationOptions options, MethodPlan plan);
    void buildLayout();
    void setRunning(bool running);
    void showVerdict(const QString& text, const QColor& colour);
    void showStatus(const QString& text);
    // The report's path for this run, its folder made; empty, with `error`
    // saying why, when the folder cannot be made.
    std::string reportPathFor(const std::string& serialNumber, std::string& error);
    void runEnded(int status, const std::string& errors);

    const StationOptions options_;
    const MethodPlan plan_;
    const bool sensorGivesSerial_;
    RunObserver observer_;
    RunStopper stopper_;
    bool running_ = false;
    bool closeAfterRun_ = false;
    std::optional<SpecimenResult> specimen_;  // of the run under way or the last one
    std::string lastReport_;

    QLineEdit* serial_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    StationSegmentList* segments_ = nullptr;
    StationReadings* readings_ = nullptr;
    QLabel* verdict_ = nullptr;
    QLabel* verdictDetail_ = nullptr;
    QListWidget* warnings_ = nullptr;
    QLabel* report_ = nullptr;
    QLabel* record_ = nullptr;
    StationHistoryPanel* history_ = nullptr;
};

}  // namespace host
