#pragma once
// The station window's history: the station's last runs and today's
// first-pass yield per hour, read from the run records. Each refresh reads
// them on a thread of its own, so that a slow or lost database never holds
// the window; the result is shown on the user-interface thread. Without a
// database, or when it cannot be read, the panel says why once and shows no
// history.
#include <QLabel>
#include <QTreeWidget>
#include <QWidget>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

#include "station_history.h"
#include "yield_chart.h"

namespace host {

class StationHistoryPanel : public QWidget {
public:
    // `method`: the method whose yield the chart shows.
    StationHistoryPanel(std::string method, QWidget* parent = nullptr);
    ~StationHistoryPanel() override;  // waits for a read under way

    // Reads the history again (after the read under way, if one is).
    void refresh();
    // A read is under way or waits to be shown.
    bool refreshing() const { return refreshing_; }

    QTreeWidget* runList() const { return runs_; }
    YieldChart* chart() const { return chart_; }
    QLabel* note() const { return note_; }
    // How many times the panel has said why it shows no history.
    int timesToldUnavailable() const { return toldUnavailable_; }

private:
    using Read = std::variant<StationHistory, std::string>;
    void startRead();
    void show(const Read& read);

    const std::string method_;
    QTreeWidget* runs_;
    YieldChart* chart_;
    QLabel* note_;
    // Hands a function to the panel's thread (the reader's result).
    std::function<void(std::function<void()>)> post_;
    std::string unavailable_;   // the reason last said
    int toldUnavailable_ = 0;
    bool refreshing_ = false;   // user-interface thread only
    bool readAgain_ = false;
    std::thread reader_;
};

}  // namespace host
