#include "magnet_positions_view.h"

#include <QHideEvent>
#include <QSignalBlocker>

#include "language/string_ids.h"
#include "main_frame.h"
#include "program_values.h"
#include "sensorlink/field_catalogue.h"
#include "uikit/string_resources.h"
#include "view_title.h"

namespace fieldsetup {
namespace text = language::text;

namespace {

namespace f = sensorlink::field;

// DLG_DORVA_MAGPOS: two titled coloured boxes, the continuous update check
// box and, under them, the trend.
class MagnetPositionsTemplate : public uikit::DialogTemplate {
public:
    const char* name() const override { return "DLG_DORVA_MAGPOS"; }
    QSize sizeInDialogUnits() const override { return {353, 258}; }
    void build(uikit::BaseDialog& d) const override {
        d.addControl(MagnetPositionsView::kMagnet1LabelId, newViewTitle("*Magnet 1 Position (units)"), {7, 7, 339, 12});
        d.addControl(MagnetPositionsView::kMagnet1BoxId, new uikit::ColorableTextBox, {7, 21, 339, 44});
        d.addControl(MagnetPositionsView::kMagnet2LabelId, newViewTitle("*Magnet 2 Position (units)"), {7, 71, 339, 12});
        d.addControl(MagnetPositionsView::kMagnet2BoxId, new uikit::ColorableTextBox, {7, 85, 339, 44});
        d.addControl(MagnetPositionsView::kContinuousId, new QCheckBox("*Continuous Update"), {7, 135, 160, 12});
        d.addControl(MagnetPositionsView::kTrendId, new MagnetTrendPlot, {7, 151, 339, 100});
    }
};

const MagnetPositionsTemplate magnetPositionsTemplate;

constexpr uint8_t kStepFields[] = {f::kConfiguration, f::kConfiguration + f::kOutput2Offset, f::kMagnet1Position,
                                   f::kMagnet2Position};
constexpr int kSteps = 4;
constexpr int kFirstPositionStep = 2;

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kYellow = 0x00FFFF;  // red and green full

}  // namespace

MagnetPositionsView::MagnetPositionsView(MainFrame* mainWindow_, TavrixAnalogSerialDevice* device_)
    : SensorView(mainWindow_, device_, &magnetPositionsTemplate) {
    cycleTimer_.setInterval(kCyclePeriodMs);
    connect(&cycleTimer_, &QTimer::timeout, this, [this] { onTimerTick(); });
}

uint8_t MagnetPositionsView::fieldOfStep(int s) { return s >= 0 && s < kSteps ? kStepFields[s] : 0xFF; }

void MagnetPositionsView::setupTranslationMap() { addToTranslationMap(kContinuousId, text::kContinuousUpdate); }

void MagnetPositionsView::DoDataExchange() {
    getControl(magnet1Box_, kMagnet1BoxId);
    getControl(magnet2Box_, kMagnet2BoxId);
    getControl(continuousBox_, kContinuousId);
    getControl(trendPlot_, kTrendId);
}

int MagnetPositionsView::OnInitDialog() {
    SensorView::OnInitDialog();
    magnet1Box_->backColor(kBlack);
    magnet1Box_->foreColor(kGreen);
    magnet2Box_->backColor(kBlack);
    magnet2Box_->foreColor(kYellow);
    for (uikit::ColorableTextBox* box : {magnet1Box_, magnet2Box_}) {
        box->setFont(positionFont_);
        box->setText(sensorlink::kUnusedMagnetText);
    }
    connect(continuousBox_, &QCheckBox::clicked, this, [this] { toggleContinuous(); });
    trendPlot_->setTrend(&trend_);
    trendPlot_->setColours(uikit::colourOfRgbValue(kGreen), uikit::colourOfRgbValue(kYellow));
    trendPlot_->hide();
    return 1;
}

void MagnetPositionsView::translate() {
    const std::string unit = uikit::loadString(lengthUnit == sensorlink::LengthUnit::Inches ? text::kInches : text::kMillimetres);
    uikit::setControlText(control(kMagnet1LabelId), QString::fromStdString(uikit::formatString(text::kMagnet1Position, unit.c_str())));
    uikit::setControlText(control(kMagnet2LabelId), QString::fromStdString(uikit::formatString(text::kMagnet2Position, unit.c_str())));
    showNoValues();
    trendPlot_->setUnit(lengthUnit, QString::fromStdString(unit));
    SensorView::translate();
}

void MagnetPositionsView::showNoValues() {
    lastText1_.clear();
    lastText2_.clear();
    magnet1Box_->setText(sensorlink::kUnusedMagnetText);
    magnet2Box_->setText(sensorlink::kUnusedMagnetText);
}

void MagnetPositionsView::getCurrentValues() {
    postBusy(1);
    used_ = {};
    timerRead_ = false;
    step_ = 0;
    reading_ = true;
    readField(fieldOfStep(step_));
}

void MagnetPositionsView::toggleContinuous() {
    if (continuous_) {
        cycleTimer_.stop();
        continuous_ = false;
        trendPlot_->hide();
    } else {
        // A fresh minute of readings; a read of an earlier cycle that is
        // still under way is no longer waited for (the next one replaces it).
        trend_.clear();
        reading_ = false;
        cycleTimer_.start();
        continuous_ = true;
        trendPlot_->show();
        trendPlot_->update();
    }
    cycleBusy_ = false;
    const QSignalBlocker quiet(continuousBox_);
    continuousBox_->setChecked(continuous_);
}

void MagnetPositionsView::stopContinuous() {
    if (continuous_) toggleContinuous();
}

void MagnetPositionsView::onTimerTick() {
    // While the window brings the sensor online, runs a factory command or
    // closes, the line is not this view's: continuous update ends.
    if (mainWindow->linkState() != kLinkIdle) {
        stopContinuous();
        return;
    }
    // The previous cycle (or a refresh) has not ended: at most one sequence
    // of this view is under way.
    if (cycleBusy_ || reading_) return;
    timerRead_ = true;
    cycleBusy_ = true;
    reading_ = true;
    readPositions();
}

void MagnetPositionsView::readPositions() {
    failedPositionReads_.clear();
    step_ = kFirstPositionStep;
    readField(fieldOfStep(step_));
}

void MagnetPositionsView::setNewValues() {
    stopContinuous();
    // A reading still under way would otherwise arrive as a result of the
    // view shown next.
    if (reading_) {
        reading_ = false;
        cycleBusy_ = false;
        abandonRequest();
    }
}

void MagnetPositionsView::hideEvent(QHideEvent* event) {
    // Hidden by the program (the main window closes), not minimised.
    if (!event->spontaneous()) stopContinuous();
    SensorView::hideEvent(event);
}

void MagnetPositionsView::clearValues() {
    // The link was lost or is being established anew: the readings end and
    // no position of the sensor that was there stands on screen.
    stopContinuous();
    reading_ = false;
    cycleBusy_ = false;
    trend_.clear();
    if (magnet1Box_ != nullptr) showNoValues();
}

std::string MagnetPositionsView::positionText(bool used, bool readOk, int32_t micrometres) const {
    if (!used) return sensorlink::kUnusedMagnetText;
    return sensorlink::formatMagnetPosition(readOk ? std::optional<int32_t>(micrometres) : std::nullopt, lengthUnit);
}

void MagnetPositionsView::showIfChanged(uikit::ColorableTextBox* box, std::string& lastText, const std::string& text) {
    if (text == lastText) return;
    lastText = text;
    box->setText(QString::fromStdString(text));
}

void MagnetPositionsView::onRequestComplete(int result) {
    // A result while no read of this view is awaited belongs to no step.
    if (!reading_) return;
    statusText.clear();
    const uint8_t field = fieldOfStep(step_);
    const int32_t value = getField(field);
    const bool ok = result == 1;
    int shownResult = result;
    const auto millimetres = [&](bool used) {
        return used && ok ? std::optional<double>(value * 0.001) : std::nullopt;
    };
    switch (step_) {
        case 0:
        case 1:
            if (!ok) {
                reading_ = false;
                postBusy(0);
                statusText = uikit::formatString(text::kErrorReadingField, field);
                requestReconnect();
                break;
            }
            used_ = step_ == 0 ? sensorlink::magnetsInUse(static_cast<uint32_t>(value), 0)
                               : sensorlink::magnetsInUse(static_cast<uint32_t>(getField(fieldOfStep(0))),
                                                          static_cast<uint32_t>(value));
            if (step_ == 0) {
                ++step_;
                readField(fieldOfStep(step_));
            } else {
                readPositions();
            }
            break;
        case 2:
            showIfChanged(magnet1Box_, lastText1_, positionText(used_.magnet1, ok, value));
            cycleMm1_ = millimetres(used_.magnet1);
            if (!ok) failedPositionReads_.push_back(field);
            step_ = 3;
            readField(fieldOfStep(step_));
            // The LED shows the cycle's result once it ends, so that it does
            // not flicker while only one of the magnets is read.
            return;
        case 3: {
            showIfChanged(magnet2Box_, lastText2_, positionText(used_.magnet2, ok, value));
            cycleMm2_ = millimetres(used_.magnet2);
            if (!ok) failedPositionReads_.push_back(field);
            reading_ = false;
            postBusy(0);
            cycleBusy_ = false;
            ++completedCycles_;
            if (timerRead_ && continuous_) {
                trend_.add(sensorlink::MagnetTrend::Clock::now(), cycleMm1_, cycleMm2_);
                trendPlot_->update();
            }
            // A failed position read ends neither the cycle nor continuous
            // update: the next cycle reads again, and shows the position as
            // soon as the sensor answers. The status line and the LED tell
            // of the cycle as a whole.
            if (failedPositionReads_.empty()) {
                statusText = uikit::loadString(text::kCommunicationsComplete);
                sequenceSucceeded();
            } else {
                for (const uint8_t failed : failedPositionReads_) {
                    if (!statusText.empty()) statusText += ", ";
                    statusText += uikit::formatString(text::kErrorReadingField, failed);
                }
                shownResult = 0;
            }
            break;
        }
        default: reading_ = false; break;
    }
    postResult(shownResult);
    if (!statusText.empty()) postStatusText();
}

}  // namespace fieldsetup
