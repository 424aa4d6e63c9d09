#pragma once
// A small bar chart of today's first-pass yield per hour: one bar per hour
// of the day, as high as the share of serial numbers that passed on their
// first run, with "passed/tested" above it; an hour whose first runs all
// failed shows a thin mark on the baseline labelled "0 %", and hours without
// a serial number have no bar. Drawn with QPainter. User-interface thread
// only.
#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

#include "station_history.h"

namespace host {

// One hour's bar as the chart draws it, in widget coordinates.
struct HourBar {
    struct Text {
        QRect rect;
        QString text;
        bool onBar = false;  // drawn inside the bar (light on the bar's colour)
    };
    int hour = 0;
    QRect bar;  // standing on the baseline (the row above the 0 % line)
    QColor colour;
    std::vector<Text> texts;
};

class YieldChart : public QWidget {
public:
    explicit YieldChart(QWidget* parent = nullptr);

    void setHours(std::vector<HourYield> hours);
    const std::vector<HourYield>& hours() const { return hours_; }
    // The bars of the hours that have serial numbers, at the widget's size.
    std::vector<HourBar> bars() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect plot() const;

    std::vector<HourYield> hours_;
};

}  // namespace host
