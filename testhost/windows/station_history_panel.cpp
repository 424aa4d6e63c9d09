/*
 * Shows the station's last runs in a tree and today's hourly yield in a chart. A refresh starts
 * one reader thread that reads the history and posts the result back; show() fills the widgets and
 * starts another read if a refresh came in meanwhile. refreshing_ and readAgain_ keep reads from
 * overlapping. The destructor interrupts the database and joins the reader.
 */
#include "station_history_panel.h"

#include <QDateTime>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <chrono>

#include "basekit/sql_connection.h"
#include "uikit/message_event.h"

namespace host {
namespace {

// A record's start, in local time: the time alone today, else with the date.
QString startedText(const std::string& started) {
    // The record's start is an ISO timestamp with milliseconds; a text that does not parse is
    // shown as it is written.
    const QDateTime at = QDateTime::fromString(QString::fromStdString(started), Qt::ISODateWithMs);
    if (!at.isValid()) return QString::fromStdString(started);
    const QDateTime local = at.toLocalTime();
    // For example, a start today at 14:05:09 local time shows "14:05:09", while one from an
    // earlier day shows date and minutes, such as "2026-03-02 09:41".
    return local.date() == QDate::currentDate() ? local.toString("HH:mm:ss") : local.toString("yyyy-MM-dd HH:mm");
}

// The outcome cell is green for passed, red for failed, and grey for any other outcome.
QColor outcomeColour(const std::string& outcome) {
    if (outcome == "passed") return QColor(0xC8, 0xEE, 0xC8);
    if (outcome == "failed") return QColor(0xF6, 0xC4, 0xC4);
    return QColor(0xE8, 0xE8, 0xE8);
}

}  // namespace

StationHistoryPanel::StationHistoryPanel(std::string method, QWidget* parent)
    : QWidget(parent),
      method_(std::move(method)),
      runs_(new QTreeWidget(this)),
      chart_(new YieldChart(this)),
      note_(new QLabel(this)),
      post_(uikit::threadPosterFor(this)) {
    runs_->setHeaderLabels({"Started", "Serial number", "Outcome", "Failed segment", "Method"});
    runs_->setRootIsDecorated(false);
    runs_->setUniformRowHeights(true);
    runs_->setSelectionMode(QAbstractItemView::NoSelection);
    runs_->setFocusPolicy(Qt::NoFocus);
    runs_->header()->setStretchLastSection(true);
    const QFontMetrics metrics = fontMetrics();
    // Each width is measured from a sample text as wide as the column's longest expected entry,
    // plus a 20-pixel margin.
    runs_->setColumnWidth(0, metrics.horizontalAdvance("2026-12-31 23:59") + 20);
    runs_->setColumnWidth(1, metrics.horizontalAdvance("SN-000000000") + 20);
    runs_->setColumnWidth(2, metrics.horizontalAdvance("interrupted") + 20);
    runs_->setColumnWidth(3, metrics.horizontalAdvance("WriteGlobalConfiguration") + 20);
    note_->setWordWrap(true);
    note_->hide();
    auto* runsColumn = new QVBoxLayout;
    runsColumn->addWidget(new QLabel("Last runs of this station", this));
    runsColumn->addWidget(runs_, 1);
    runsColumn->addWidget(note_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(runsColumn, 3);
    layout->addWidget(chart_, 2);
}

StationHistoryPanel::~StationHistoryPanel() {
    if (!reader_.joinable()) return;
    // A database that does not answer would hold the window's end until its
    // statement bound: the read is given up instead.
    SQLConnection::interruptAll();
    reader_.join();
    // Lifted once the reader has ended, so the interruption covers only this read.
    SQLConnection::resetInterruption();
}

void StationHistoryPanel::refresh() {
    // A refresh during a read only marks readAgain_, and show() starts the next read when this
    // one's result arrives. Reads never overlap, and several refreshes during one read lead to
    // just one more read.
    if (refreshing_) {
        readAgain_ = true;
        return;
    }
    startRead();
}

void StationHistoryPanel::startRead() {
    if (reader_.joinable()) reader_.join();  // it has posted its result: it is over
    refreshing_ = true;
    readAgain_ = false;
    // The thread gets its own copies of the method and the poster.
    reader_ = std::thread([this, method = method_, post = post_] {
        Read read = readStationHistoryFromRegistry(method, std::chrono::system_clock::now());
        // The panel outlives this thread (its destructor joins it); the
        // result is shown from the panel's own thread.
        post([this, read = std::move(read)] { show(read); });
    });
}

void StationHistoryPanel::show(const Read& read) {
    refreshing_ = false;
    if (const auto* why = std::get_if<std::string>(&read)) {
        runs_->clear();
        chart_->setHours({});
        // The lists are emptied on every failure, but the note changes and the count rises only
        // when the reason differs from the one last said. A repeated failure is therefore told
        // once, and a success clears unavailable_, so the same reason is told again after it.
        if (*why != unavailable_) {
            unavailable_ = *why;
            ++toldUnavailable_;
            note_->setText(QString::fromStdString("No run history: " + *why).simplified());
            note_->show();
        }
    } else {
        const StationHistory& history = std::get<StationHistory>(read);
        unavailable_.clear();
        note_->hide();
        runs_->clear();
        for (const StationRun& run : history.lastRuns) {
            auto* row = new QTreeWidgetItem(runs_, {startedText(run.started), QString::fromStdString(run.serialNumber),
                                                    QString::fromStdString(run.outcome),
                                                    QString::fromStdString(run.failedSegment.value_or("")),
                                                    QString::fromStdString(run.method)});
            // The tooltip keeps the full stored timestamp, since the column shows a shortened
            // local form.
            row->setToolTip(0, QString::fromStdString(run.started));
            row->setBackground(2, outcomeColour(run.outcome));
        }
        chart_->setHours(history.todayByHour);
    }
    // refreshing_ was cleared above; startRead sets it again for the read that was asked for
    // meanwhile.
    if (readAgain_) startRead();
}

}  // namespace host
