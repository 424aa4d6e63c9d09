#include "yield_chart.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace host {
namespace {

constexpr int kHoursInDay = 24;

}  // namespace

YieldChart::YieldChart(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void YieldChart::setHours(std::vector<HourYield> hours) {
    hours_ = std::move(hours);
    update();
}

QSize YieldChart::sizeHint() const { return {kHoursInDay * 28 + 60, 170}; }

QSize YieldChart::minimumSizeHint() const { return {kHoursInDay * 12 + 60, 130}; }

void YieldChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect(), palette().base());
    const QFontMetrics metrics = fontMetrics();
    const int line = metrics.height();
    const int left = metrics.horizontalAdvance("100%") + 8;
    const int right = 6;
    const QRect plot(left, 2 * line + 6, std::max(1, width() - left - right), std::max(1, height() - 4 * line - 10));

    painter.setPen(palette().text().color());
    long tested = 0, passed = 0;
    for (const HourYield& hour : hours_) {
        tested += std::max(0L, hour.serialNumbers);
        passed += std::max(0L, hour.firstPassed);
    }
    const QString total = tested == 0 ? QString("no sensor tested yet")
                                      : QString("%1 of %2 passed their first run (%3%)")
                                            .arg(passed)
                                            .arg(tested)
                                            .arg(std::lround(100.0 * passed / tested));
    painter.drawText(QRect(0, 0, width(), line), Qt::AlignHCenter | Qt::AlignVCenter, "First-pass yield today, per hour");
    painter.drawText(QRect(0, line, width(), line), Qt::AlignHCenter | Qt::AlignVCenter, total);
    // The 0, 50 and 100 % lines.
    for (const int percent : {0, 50, 100}) {
        const int y = plot.bottom() - plot.height() * percent / 100;
        painter.setPen(percent == 0 ? palette().text().color() : palette().mid().color());
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(palette().text().color());
        painter.drawText(QRect(0, y - line / 2, left - 4, line), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(percent) + "%");
    }
    const double slot = static_cast<double>(plot.width()) / kHoursInDay;
    const bool roomForCounts = slot >= metrics.horizontalAdvance("99/99") + 2;
    for (int hour = 0; hour < kHoursInDay; ++hour) {
        const int x = plot.left() + static_cast<int>(hour * slot);
        if (hour % 3 == 0 || slot >= metrics.horizontalAdvance("23") + 4)
            painter.drawText(QRect(x, plot.bottom() + 2, static_cast<int>(slot), line), Qt::AlignHCenter,
                             QString::number(hour));
    }
    painter.drawText(QRect(0, plot.bottom() + line + 2, width(), line), Qt::AlignHCenter, "hour of the day");
    for (const HourYield& hour : hours_) {
        if (hour.hour < 0 || hour.hour >= kHoursInDay || hour.serialNumbers <= 0) continue;
        const double share = std::clamp(static_cast<double>(hour.firstPassed) / hour.serialNumbers, 0.0, 1.0);
        const int x = plot.left() + static_cast<int>(hour.hour * slot) + 2;
        const int barWidth = std::max(2, static_cast<int>(slot) - 4);
        const int barHeight = static_cast<int>(plot.height() * share);
        const QColor colour = share >= 0.9 ? QColor(0x3C, 0xA0, 0x3C) : share >= 0.7 ? QColor(0xE0, 0xA0, 0x20)
                                                                                   : QColor(0xC8, 0x3C, 0x3C);
        painter.fillRect(QRect(x, plot.bottom() - barHeight, barWidth, barHeight), colour);
        // The counts inside the bar's top, or above a bar too low for them.
        if (roomForCounts) {
            const bool inside = barHeight >= line + 2;
            painter.setPen(inside ? QColor(Qt::white) : palette().text().color());
            painter.drawText(QRect(x - 2, plot.bottom() - barHeight - (inside ? 0 : line), barWidth + 4, line),
                             Qt::AlignHCenter, QString::number(hour.firstPassed) + "/" + QString::number(hour.serialNumbers));
            painter.setPen(palette().text().color());
        }
    }
}

}  // namespace host
