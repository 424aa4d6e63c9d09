#pragma once
// A small bar chart of today's first-pass yield per hour: one bar per hour
// of the day, as high as the share of serial numbers that passed on their
// first run, with "passed/tested" above it; hours without a serial number
// have no bar. Drawn with QPainter. User-interface thread only.
#include <QWidget>

#include <vector>

#include "station_history.h"

namespace host {

class YieldChart : public QWidget {
public:
    explicit YieldChart(QWidget* parent = nullptr);

    void setHours(std::vector<HourYield> hours);
    const std::vector<HourYield>& hours() const { return hours_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<HourYield> hours_;
};

}  // namespace host
