/*
 * Draws the day's first-pass yield per hour from the list given to setHours, which stores it and
 * repaints. plot takes the drawing area from the font's line height, leaving two lines above for
 * the title and the day's summary and two below for the hour numbers and the axis caption. bars
 * lays each hour's bar and its texts into that area, so it depends on the widget's current size
 * and font. paintEvent draws the texts, the percentage grid and the hour labels, then the bars.
 */
#include "yield_chart.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace host {
namespace {

constexpr int kHoursInDay = 24;
// An hour whose first runs all failed still gets a bar this high, so that
// 0 % reads as a result and not as an hour without sensors.
constexpr int kZeroMarkHeight = 3;

// From 90 % one colour, from 70 % a second, below 70 % a third; 0.85 takes the second.
QColor colourOf(double share) {
    return share >= 0.9 ? QColor(0x3C, 0xA0, 0x3C) : share >= 0.7 ? QColor(0xE0, 0xA0, 0x20) : QColor(0xC8, 0x3C, 0x3C);
}

}  // namespace

YieldChart::YieldChart(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void YieldChart::setHours(std::vector<HourYield> hours) {
    hours_ = std::move(hours);
    update();
}

// 28 pixels per hour plus 60 for the percentage labels; the minimum allows 12 per hour.
QSize YieldChart::sizeHint() const { return {kHoursInDay * 28 + 60, 170}; }

QSize YieldChart::minimumSizeHint() const { return {kHoursInDay * 12 + 60, 130}; }

QRect YieldChart::plot() const {
    const QFontMetrics metrics = fontMetrics();
    const int line = metrics.height();
    const int left = metrics.horizontalAdvance("100%") + 8;
    const int right = 6;
    // Both sizes are at least 1, so a very small widget still has an area.
    return QRect(left, 2 * line + 6, std::max(1, width() - left - right), std::max(1, height() - 4 * line - 10));
}

std::vector<HourBar> YieldChart::bars() const {
    const QFontMetrics metrics = fontMetrics();
    const int line = metrics.height();
    const QRect area = plot();
    // A fractional slot: a 672-pixel plot gives 28 pixels per hour.
    const double slot = static_cast<double>(area.width()) / kHoursInDay;
    // Whether counts fit is decided once for every bar, by the widest count up to "99/99".
    const bool roomForCounts = slot >= metrics.horizontalAdvance("99/99") + 2;
    const QString zero = "0 %";
    const bool roomForZero = slot >= metrics.horizontalAdvance(zero) + 2;
    std::vector<HourBar> bars;
    for (const HourYield& hour : hours_) {
        const std::optional<double> yield = hour.firstPassYield();
        // Hours outside 0 to 23 and hours without a yield get no bar.
        if (hour.hour < 0 || hour.hour >= kHoursInDay || !yield) continue;
        // Clamping keeps the bar inside the plot.
        const double share = std::clamp(*yield, 0.0, 1.0);
        HourBar bar;
        bar.hour = hour.hour;
        bar.colour = colourOf(share);
        // Hour 5 with a 28-pixel slot and a plot starting at 40: x is 40 + 140 + 2 = 182, width
        // 24.
        const int x = area.left() + static_cast<int>(hour.hour * slot) + 2;
        const int barWidth = std::max(2, static_cast<int>(slot) - 4);
        // Half the runs passing in a 100-pixel plot gives 50; none passing gives the 3-pixel mark.
        const int barHeight = std::max(kZeroMarkHeight, static_cast<int>(std::lround(area.height() * share)));
        bar.bar = QRect(x, area.bottom() - barHeight, barWidth, barHeight);
        // Texts stack upwards from the bar's top: "0 %" on a zero mark, then
        // the counts, inside the top of a bar tall enough for them.
        int textBottom = bar.bar.top();
        if (hour.firstPassed <= 0 && roomForZero) {
            bar.texts.push_back({QRect(x - 2, textBottom - line, barWidth + 4, line), zero, false});
            textBottom -= line;
        }
        if (roomForCounts) {
            const QString counts = QString::number(hour.firstPassed) + "/" + QString::number(hour.serialNumbers);
            // Counts go inside the bar's top when it has a line plus 2 pixels to spare; otherwise
            // above it.
            const bool inside = barHeight >= line + 2;
            bar.texts.push_back(
                {QRect(x - 2, inside ? textBottom : textBottom - line, barWidth + 4, line), counts, inside});
        }
        bars.push_back(std::move(bar));
    }
    return bars;
}

void YieldChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect(), palette().base());
    const QFontMetrics metrics = fontMetrics();
    const int line = metrics.height();
    const QRect area = plot();
    const int left = area.left();

    painter.setPen(palette().text().color());
    FirstPassCount total;
    for (const HourYield& hour : hours_) {
        // Negative counts count as zero.
        total.serialNumbers += std::max(0L, hour.serialNumbers);
        total.firstPassed += std::max(0L, hour.firstPassed);
    }
    const std::optional<double> totalYield = total.firstPassYield();
    const QString summary = !totalYield ? QString("no sensor tested yet")
                                        : QString("%1 of %2 passed their first run (%3%)")
                                              .arg(total.firstPassed)
                                              .arg(total.serialNumbers)
                                              .arg(std::lround(100.0 * *totalYield));
    painter.drawText(QRect(0, 0, width(), line), Qt::AlignHCenter | Qt::AlignVCenter, "First-pass yield today, per hour");
    painter.drawText(QRect(0, line, width(), line), Qt::AlignHCenter | Qt::AlignVCenter, summary);
    // The 0, 50 and 100 % lines.
    for (const int percent : {0, 50, 100}) {
        const int y = area.bottom() - area.height() * percent / 100;
        painter.setPen(percent == 0 ? palette().text().color() : palette().mid().color());
        painter.drawLine(area.left(), y, area.right(), y);
        painter.setPen(palette().text().color());
        painter.drawText(QRect(0, y - line / 2, left - 4, line), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(percent) + "%");
    }
    const double slot = static_cast<double>(area.width()) / kHoursInDay;
    for (int hour = 0; hour < kHoursInDay; ++hour) {
        const int x = area.left() + static_cast<int>(hour * slot);
        // Every third hour is labelled; all are when the slot fits "23" with 4 pixels to spare.
        if (hour % 3 == 0 || slot >= metrics.horizontalAdvance("23") + 4)
            painter.drawText(QRect(x, area.bottom() + 2, static_cast<int>(slot), line), Qt::AlignHCenter,
                             QString::number(hour));
    }
    painter.drawText(QRect(0, area.bottom() + line + 2, width(), line), Qt::AlignHCenter, "hour of the day");
    // Bars are drawn last, over the grid lines.
    for (const HourBar& bar : bars()) {
        painter.fillRect(bar.bar, bar.colour);
        for (const HourBar::Text& text : bar.texts) {
            painter.setPen(text.onBar ? QColor(Qt::white) : palette().text().color());
            painter.drawText(text.rect, Qt::AlignHCenter, text.text);
        }
    }
}

}  // namespace host
