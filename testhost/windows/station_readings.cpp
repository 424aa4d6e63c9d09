#include "station_readings.h"

#include <QHeaderView>

namespace host {

StationReadings::StationReadings(QWidget* parent) : QTreeWidget(parent) {
    setHeaderLabels({"Device", "Channel", "Value", "At (s)", "Readings"});
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    // The columns share the width, so that a new reading never moves them
    // and no scroll bar hides the last one.
    header()->setSectionResizeMode(QHeaderView::Stretch);
    header()->setSectionResizeMode(kDevice, QHeaderView::Interactive);
    setColumnWidth(kDevice, fontMetrics().horizontalAdvance("Device name") + 24);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void StationReadings::reset() {
    for (auto& [row, count] : counts_) {
        count = 0;
        for (const int column : {kValue, kSeconds, kCount}) row->setText(column, {});
    }
}

void StationReadings::deviceRead(const std::string& section, long channel, const DeviceReading& reading) {
    QTreeWidgetItem*& row = rows_[{section, channel}];
    if (row == nullptr) {
        // The device as the method names it: [Device Rod] is "Rod".
        const QString name = QString::fromStdString(section.starts_with("Device ") ? section.substr(7) : section);
        row = new QTreeWidgetItem(this, {name, QString::number(channel)});
        row->setToolTip(kDevice, QString::fromStdString(section));
    }
    row->setText(kValue, QString::number(reading.value, 'g', 8));
    row->setText(kSeconds, QString::number(reading.seconds, 'f', 2));
    row->setText(kCount, QString::number(++counts_[row]));
}

QTreeWidgetItem* StationReadings::rowOf(const std::string& section, long channel) const {
    const auto found = rows_.find({section, channel});
    return found == rows_.end() ? nullptr : found->second;
}

}  // namespace host
