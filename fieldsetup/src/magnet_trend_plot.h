#pragma once
// The trend of both magnets over the last minute, drawn under the position
// digits while continuous update runs: one band per magnet in the colour of
// its digits, each scaled to its own smallest and largest position, with the
// spread (largest minus smallest) written in the band.
#include <QString>
#include <QWidget>

#include <array>

#include "sensorlink/magnet_positions.h"

namespace fieldsetup {

class MagnetTrendPlot : public QWidget {
public:
    explicit MagnetTrendPlot(QWidget* parent = nullptr);

    // The readings to draw; the plot keeps the pointer.
    void setTrend(const sensorlink::MagnetTrend* trend) { trend_ = trend; }
    void setUnit(sensorlink::LengthUnit unit, const QString& unitText);
    void setColours(const QColor& magnet1, const QColor& magnet2);

    // The text written in a magnet's band: "Magnet N spread (60 s): X unit".
    QString spreadText(int magnet) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintBand(class QPainter& painter, const QRect& band, int magnet) const;

    const sensorlink::MagnetTrend* trend_ = nullptr;
    sensorlink::LengthUnit unit_ = sensorlink::LengthUnit::Millimetres;
    QString unitText_ = QStringLiteral("mm");
    std::array<QColor, 2> colours_{QColor(0, 255, 0), QColor(255, 255, 0)};
};

}  // namespace fieldsetup
