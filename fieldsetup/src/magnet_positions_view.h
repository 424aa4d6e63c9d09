#pragma once
// View 3: the positions of magnet 1 and magnet 2 relative to the sensor's
// flange in large coloured digits, read once on request or continuously
// about three times a second. A magnet that no output uses shows "****", a
// position that could not be read "----" with the failed read named on the
// status line; continuous update goes on through failed reads.
// While continuous update runs, a trend of the last minute of both magnets
// with the spread of each is drawn under the digits.
#include <QCheckBox>
#include <QFont>
#include <QTimer>

#include <cstdint>
#include <string>
#include <vector>

#include "magnet_trend_plot.h"
#include "sensor_view.h"
#include "sensorlink/magnet_positions.h"
#include "uikit/colorable_text_box.h"

namespace fieldsetup {

class MagnetPositionsView : public SensorView {
public:
    static constexpr int kMagnet1LabelId = 1049;
    static constexpr int kMagnet1BoxId = 1050;
    static constexpr int kMagnet2LabelId = 1051;
    static constexpr int kMagnet2BoxId = 1052;
    static constexpr int kContinuousId = 1053;
    static constexpr int kTrendId = 1054;
    static constexpr int kCyclePeriodMs = 333;

    MagnetPositionsView(MainFrame* mainWindow, TavrixAnalogSerialDevice* device);

    void setupTranslationMap() override;
    void DoDataExchange() override;
    int OnInitDialog() override;
    void translate() override;
    void getCurrentValues() override;
    void setNewValues() override;
    void onRequestComplete(int result) override;
    void clearValues() override;

    // The field read at a step of the sequence; 0xFF outside 0..3.
    static uint8_t fieldOfStep(int step);

    // Watched by tests and figures.
    bool isContinuous() const { return continuous_; }
    bool isReading() const { return reading_; }
    int completedCycles() const { return completedCycles_; }
    uikit::ColorableTextBox* magnet1Box() const { return magnet1Box_; }
    uikit::ColorableTextBox* magnet2Box() const { return magnet2Box_; }
    QCheckBox* continuousBox() const { return continuousBox_; }
    MagnetTrendPlot* trendPlot() const { return trendPlot_; }
    const sensorlink::MagnetTrend& trend() const { return trend_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void toggleContinuous();
    void stopContinuous();
    void onTimerTick();
    // Shows `text` in a box unless it shows it already.
    static void showIfChanged(uikit::ColorableTextBox* box, std::string& lastText, const std::string& text);
    // The text of a position step (2 or 3) and the position read, if any.
    std::string positionText(bool used, bool readOk, int32_t micrometres) const;
    void showNoValues();
    // Starts reading the positions (steps 2 and 3).
    void readPositions();

    uikit::ColorableTextBox* magnet1Box_ = nullptr;
    uikit::ColorableTextBox* magnet2Box_ = nullptr;
    QCheckBox* continuousBox_ = nullptr;
    MagnetTrendPlot* trendPlot_ = nullptr;
    QFont positionFont_{QStringLiteral("Arial"), 32};
    QTimer cycleTimer_;

    int step_ = 0;
    bool timerRead_ = false;   // the running sequence was started by the timer
    bool cycleBusy_ = false;   // a timer-started sequence runs
    bool reading_ = false;     // a read of this view is awaited
    bool continuous_ = false;
    sensorlink::MagnetsInUse used_;
    std::string lastText1_;
    std::string lastText2_;
    // The positions of the running cycle, for the trend.
    std::optional<double> cycleMm1_;
    std::optional<double> cycleMm2_;
    // The position fields whose read failed in the running cycle.
    std::vector<uint8_t> failedPositionReads_;
    int completedCycles_ = 0;
    sensorlink::MagnetTrend trend_;
};

}  // namespace fieldsetup
