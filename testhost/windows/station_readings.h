#pragma once
// The station window's list of the devices that offer values: one row per
// device and channel, with the latest reading, the seconds it was taken at
// and how many were taken in this run. User-interface thread only.
#include <QTreeWidget>

#include <map>
#include <string>
#include <utility>

#include "device_sampler.h"

namespace host {

class StationReadings : public QTreeWidget {
public:
    enum Column { kDevice, kChannel, kValue, kSeconds, kCount };

    explicit StationReadings(QWidget* parent = nullptr);

    void reset();  // no readings yet; the rows stay
    void deviceRead(const std::string& section, long channel, const DeviceReading& reading);

    // The row of that device and channel, or null.
    QTreeWidgetItem* rowOf(const std::string& section, long channel) const;

private:
    std::map<std::pair<std::string, long>, QTreeWidgetItem*> rows_;
    std::map<QTreeWidgetItem*, long> counts_;
};

}  // namespace host
