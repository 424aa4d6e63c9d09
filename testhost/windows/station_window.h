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
// the same engine, the same report, one specimen. The run goes on the
// engine's thread; the window only follows it and asks it to stop, so it
// repaints and takes Stop through a firmware download or a database that
// does not answer. The verdict shows the moment the method ends, the fate of
// its record once known. User-interface thread only.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <variant>

#include "host_exit.h"
#include "method_plan.h"
#include "run_engine.h"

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

    // Starts a run of the method for the serial number in the entry and
    // returns at once: true when it began; false when the entry holds no
    // serial number or the report's folder cannot be made (NOT RUN shows
    // why, and nothing ran).
    bool start();
    // Stops the run under way, as Ctrl-C stops `tavrix-host run`: a first
    // Stop lets a firmware download finish (the status line says how long
    // it has left), a second gives it up.
    void stop();
    bool isRunning() const { return running_; }
    // The exit status of the last run that ended (kExitBadMethod before any).
    int lastStatus() const { return lastStatus_; }
    // For the figure programs and tests: goes on with the event loop until
    // the run under way has ended; the last run's exit status.
    int waitForRunEnd();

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
    void specimenEnded(const SpecimenResult& result);
    void recordSettled(const SpecimenResult& result);
    void runEnded(int status);
    void readyForNextScan();
    // While work that a stop lets finish runs (a firmware download), its
    // account in the running segment's status, once a second.
    void showUninterruptibleWork();

    const StationOptions options_;
    const MethodPlan plan_;
    const bool sensorGivesSerial_;
    RunObserver observer_;  // told on the engine's thread, handed on to this one
    std::unique_ptr<std::ostringstream> runOut_;
    std::unique_ptr<std::ostringstream> runErr_;
    std::unique_ptr<RunEngine> engine_;
    bool running_ = false;
    int lastStatus_ = kExitBadMethod;
    bool closeAfterRun_ = false;
    std::optional<SpecimenResult> specimen_;  // of the run under way or the last one
    std::string lastReport_;
    std::string pendingReport_;  // of the run under way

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
