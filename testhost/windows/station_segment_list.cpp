/*
 * Keeps one row per segment section with its state, seconds and last status, updated from the run
 * observer's events as they come. running_ is the row that receives status texts while its segment
 * runs. testStatus_ carries the test status from one segment to the next for segmentFailed.
 * reset() sets every row back to waiting between runs.
 */
#include "station_segment_list.h"

#include <QBrush>
#include <QHeaderView>

#include "run_record.h"

namespace host {
namespace {

QColor colourOf(const QString& state) {
    if (state == "passed") return QColor(0xC8, 0xEE, 0xC8);
    if (state == "failed" || state == "stopped") return QColor(0xF6, 0xC4, 0xC4);
    if (state == "running") return QColor(0xFF, 0xF0, 0xB0);
    // An invalid colour, used for waiting and skipped, leaves the row on the default background.
    return QColor();
}

}  // namespace

StationSegmentList::StationSegmentList(const std::vector<std::string>& sections, QWidget* parent)
    : QTreeWidget(parent) {
    setHeaderLabels({"Segment", "State", "Seconds", "Last status"});
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    for (const std::string& section : sections) new QTreeWidgetItem(this, {QString::fromStdString(section)});
    header()->setStretchLastSection(true);
    for (const int column : {kSegment, kState, kSeconds}) resizeColumnToContents(column);
    // After sizing to their contents, the State and Seconds columns are widened to at least fit
    // "running" and "Seconds", so later texts are not clipped.
    setColumnWidth(kState, std::max(columnWidth(kState), fontMetrics().horizontalAdvance("running") + 24));
    setColumnWidth(kSeconds, std::max(columnWidth(kSeconds), fontMetrics().horizontalAdvance("Seconds") + 24));
    reset();
}

void StationSegmentList::reset() {
    running_ = -1;
    // Each run starts from a test status of 0.0, the status before its first segment.
    testStatus_ = 0.0;
    for (int row = 0; row < topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = topLevelItem(row);
        setState(item, "waiting");
        item->setText(kSeconds, {});
        item->setText(kLastStatus, {});
        item->setToolTip(kLastStatus, {});
    }
}

void StationSegmentList::segmentBegins(std::size_t index, const testkit::SegmentRecord&) {
    QTreeWidgetItem* item = topLevelItem(static_cast<int>(index));
    // An index past the rows is ignored.
    if (item == nullptr) return;
    running_ = static_cast<int>(index);
    setState(item, "running");
    scrollToItem(item);
}

void StationSegmentList::segmentEnded(std::size_t index, const testkit::SegmentRecord& record) {
    QTreeWidgetItem* item = topLevelItem(static_cast<int>(index));
    if (item == nullptr) return;
    running_ = -1;
    // Stopped wins over failed. Otherwise segmentFailed judges the record against the status
    // before this segment, and testStatus_ then moves to the status after it, so the next segment
    // is judged from here.
    const char* state = record.outcome == testkit::SegmentOutcome::Stopped ? "stopped"
                        : segmentFailed(record, testStatus_)                ? "failed"
                                                                            : "passed";
    testStatus_ = record.testStatusAfter;
    setState(item, state);
    item->setText(kSeconds, QString::number(record.seconds, 'f', 2));
    // Only the record's last status text replaces the cell; a record with none keeps what
    // statusText wrote during the segment.
    if (!record.statusTexts.empty()) {
        item->setText(kLastStatus, QString::fromStdString(record.statusTexts.back()).simplified());
        item->setToolTip(kLastStatus, QString::fromStdString(record.statusTexts.back()));
    }
}

void StationSegmentList::statusText(const std::string& text) {
    // Text that comes while no segment runs (running_ is -1 between segments) is dropped.
    QTreeWidgetItem* item = running_ < 0 ? nullptr : topLevelItem(running_);
    if (item == nullptr) return;
    item->setText(kLastStatus, QString::fromStdString(text).simplified());
    item->setToolTip(kLastStatus, QString::fromStdString(text));
}

void StationSegmentList::specimenEnded(const SpecimenResult& result) {
    // Only segments the specimen never ran become skipped; the other rows keep the states their
    // segmentEnded gave them.
    for (std::size_t i = 0; i < result.segments.size(); ++i)
        if (result.segments[i].outcome == testkit::SegmentOutcome::NotRun)
            if (QTreeWidgetItem* item = topLevelItem(static_cast<int>(i))) setState(item, "skipped");
}

std::string StationSegmentList::stateOf(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    // A row out of range gives an empty string.
    return item == nullptr ? std::string() : item->text(kState).toStdString();
}

void StationSegmentList::setState(QTreeWidgetItem* row, const char* state) {
    row->setText(kState, state);
    const QColor colour = colourOf(state);
    // The whole row takes the colour; an invalid colour gives a default brush, which clears an
    // earlier colour.
    for (int column = 0; column < columnCount(); ++column)
        row->setBackground(column, colour.isValid() ? QBrush(colour) : QBrush());
}

}  // namespace host
