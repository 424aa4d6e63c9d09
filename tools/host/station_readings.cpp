/*
 * Shows the latest reading of each device channel in a table. rows_ maps a section and channel to
 * its row, which is made on the first reading, and counts_ counts the readings each row has shown.
 * reset blanks the figures but keeps the rows.
 */
#include "station_readings.h"

#include <QHeaderView>

namespace host {

StationReadings::StationReadings(QWidget* parent) : QTreeWidget(parent) {
    setHeaderLabels({"Device", "Channel", "Value", "At (s)", "Readings"});
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    header()->setStretchLastSection(true);
    // Wide enough for the texts they will hold, so that a new reading never
    // moves the columns.
    const QFontMetrics metrics = fontMetrics();
    setColumnWidth(kDevice, metrics.horizontalAdvance("Device name") + 24);
    setColumnWidth(kChannel, metrics.horizontalAdvance("Channel") + 24);
    setColumnWidth(kValue, metrics.horizontalAdvance("-1234.5678") + 24);
    setColumnWidth(kSeconds, metrics.horizontalAdvance("1234.56") + 24);
}

void StationReadings::reset() {
    for (auto& [row, count] : counts_) {
        count = 0;
        for (const int column : {kValue, kSeconds, kCount}) row->setText(column, {});
    }
}

void StationReadings::deviceRead(const std::string& section, long channel, const DeviceReading& reading) {
    // The reference creates an empty entry for a new pair, so the row is made once and stored in
    // place. The tree owns the row as its parent.
    QTreeWidgetItem*& row = rows_[{section, channel}];
    if (row == nullptr) {
        row = new QTreeWidgetItem(this, {QString::fromStdString(section), QString::number(channel)});
        row->setToolTip(kDevice, QString::fromStdString(section));
    }
    row->setText(kValue, QString::number(reading.value, 'g', 8));
    // For example, 3.14159 seconds shows as "3.14".
    row->setText(kSeconds, QString::number(reading.seconds, 'f', 2));
    // The count starts at 0, so the first reading shows 1.
    row->setText(kCount, QString::number(++counts_[row]));
}

QTreeWidgetItem* StationReadings::rowOf(const std::string& section, long channel) const {
    const auto found = rows_.find({section, channel});
    return found == rows_.end() ? nullptr : found->second;
}

}  // namespace host
