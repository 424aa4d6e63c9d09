/*
 * Paints the trend widget. paintEvent splits the height into two bands, magnet 1 above and magnet
 * 2 below. Each band gets its spread text and then a curve, scaled vertically to that magnet's own
 * range and horizontally by each reading's age relative to the newest one. A reading with no value
 * for a magnet breaks that magnet's curve. Each setter calls update so the next paint shows the
 * change.
 */
#include "magnet_trend_plot.h"

#include <QPainter>
#include <QPainterPath>

#include <chrono>

namespace fieldsetup {
namespace {

const QColor kBackground(0, 0, 0);
const QColor kGrid(60, 60, 60);
constexpr int kMargin = 4;

}  // namespace

MagnetTrendPlot::MagnetTrendPlot(QWidget* parent) : QWidget(parent) {
    // paintEvent fills the whole rectangle itself, so Qt need not erase the background before
    // painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MagnetTrendPlot::setUnit(sensorlink::LengthUnit unit, const QString& unitText) {
    unit_ = unit;
    unitText_ = unitText;
    update();
}

void MagnetTrendPlot::setColours(const QColor& magnet1, const QColor& magnet2) {
    colours_ = {magnet1, magnet2};
    update();
}

QString MagnetTrendPlot::spreadText(int magnet) const {
    // With no trend set, the spread is empty and the window shown falls back to the default
    // length.
    const auto spread = trend_ != nullptr ? trend_->spreadMillimetres(magnet) : std::nullopt;
    const auto seconds = trend_ != nullptr
                             ? std::chrono::duration_cast<std::chrono::seconds>(trend_->window()).count()
                             : sensorlink::MagnetTrend::kDefaultWindow.count();
    QString text = QStringLiteral("Magnet %1 spread (%2 s): %3").arg(magnet).arg(seconds).arg(
        QString::fromStdString(sensorlink::formatSpread(spread, unit_)));
    if (spread) text += QLatin1Char(' ') + unitText_;
    return text;
}

void MagnetTrendPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    // With an odd height, the lower band takes the extra pixel: a height of 101 gives bands of 50
    // and 51.
    const int half = height() / 2;
    paintBand(painter, QRect(0, 0, width(), half), 1);
    paintBand(painter, QRect(0, half, width(), height() - half), 2);
    painter.setPen(kGrid);
    painter.drawLine(0, half, width(), half);
}

void MagnetTrendPlot::paintBand(QPainter& painter, const QRect& band, int magnet) const {
    // `magnet` must be 1 or 2, giving index 0 or 1.
    const QColor colour = colours_[static_cast<std::size_t>(magnet - 1)];
    painter.setPen(colour);
    const QRect textRect = band.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, spreadText(magnet));
    if (trend_ == nullptr || trend_->readings().empty()) return;
    const auto range = trend_->rangeMillimetres(magnet);
    if (!range) return;

    // The curve below the text, newest reading at the right edge.
    const int textHeight = painter.fontMetrics().height();
    const QRectF plot(band.left() + kMargin, band.top() + kMargin + textHeight, band.width() - 2 * kMargin,
                      band.height() - 2 * kMargin - textHeight);
    // A band too small for a curve shows its text only.
    if (plot.height() < 2 || plot.width() < 2) return;
    const auto newest = trend_->readings().back().at;
    const double windowSeconds = std::chrono::duration<double>(trend_->window()).count();
    const double low = range->first;
    const double span = range->second - range->first;
    auto pointOf = [&](const sensorlink::MagnetTrend::Reading& r, double mm) {
        const double age = std::chrono::duration<double>(newest - r.at).count();
        // Age 0 lands on the right edge and an age of one full window on the left: with a 60 s
        // window and a 300-pixel plot, a reading 30 s old sits 150 pixels left of the right edge.
        const double x = plot.right() - plot.width() * age / windowSeconds;
        // A steady magnet draws a line through the middle.
        const double level = span > 0 ? (mm - low) / span : 0.5;
        return QPointF(x, plot.bottom() - level * plot.height());
    };
    QPainterPath path;
    bool drawing = false;
    for (const auto& r : trend_->readings()) {
        const auto& value = r.millimetres[static_cast<std::size_t>(magnet - 1)];
        if (!value) {
            drawing = false;  // a gap where the magnet was not read
            continue;
        }
        const QPointF p = pointOf(r, *value);
        if (drawing)
            path.lineTo(p);
        else
            path.moveTo(p);
        drawing = true;
    }
    // Only the curve is antialiased. The flag is reset so the dividing line drawn afterwards in
    // paintEvent stays sharp.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.drawPath(path);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

}  // namespace fieldsetup
