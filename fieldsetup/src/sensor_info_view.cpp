#include "sensor_info_view.h"

#include <QHeaderView>

#include "program_values.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/sensor_info.h"
#include "uikit/string_resources.h"
#include "view_title.h"

namespace fieldsetup {
namespace {

// DLG_DORVA_SENSORINFO: two titled report lists.
class SensorInfoTemplate : public uikit::DialogTemplate {
public:
    const char* name() const override { return "DLG_DORVA_SENSORINFO"; }
    QSize sizeInDialogUnits() const override { return {375, 277}; }
    void build(uikit::BaseDialog& d) const override {
        auto list = [] {
            auto* table = new QTableWidget;
            table->setSelectionMode(QAbstractItemView::SingleSelection);
            table->setSortingEnabled(false);
            table->verticalHeader()->hide();
            table->horizontalHeader()->setSectionsClickable(false);
            table->setEditTriggers(QAbstractItemView::NoEditTriggers);
            return table;
        };
        d.addControl(SensorInfoView::kOutputTitleId, newViewTitle("*Output Setup"), {7, 7, 361, 12});
        d.addControl(SensorInfoView::kOutputListId, list(), {7, 21, 361, 72});
        d.addControl(SensorInfoView::kSensorTitleId, newViewTitle("*Sensor Setup"), {7, 101, 361, 12});
        d.addControl(SensorInfoView::kSensorListId, list(), {7, 115, 361, 112});
    }
};

const SensorInfoTemplate sensorInfoTemplate;

constexpr int kItemColumn = 0;
constexpr int kValueColumn = 1;
constexpr int kUnitColumn = 2;

constexpr int kOutputRowLabels[SensorInfoView::kOutputRows] = {130, 131, 132, 133};
constexpr int kSensorRowLabels[SensorInfoView::kSensorRows] = {147, 148, 151, 152, 154, 156, 157, 158};
namespace f = sensorlink::field;
constexpr uint8_t kStepFields[SensorInfoView::kSteps] = {
    f::kGlobalConfiguration, f::kConfiguration, f::kConfiguration + f::kOutput2Offset,
    f::kSerialNumber,        f::kFirmwareVersion, f::kMeasuringLength,
    f::kScalingFactor,       f::kCycleTime,       f::kOffset};

sensorlink::LengthUnit unitInForce() {
    return lengthUnit == 1 ? sensorlink::LengthUnit::Inches : sensorlink::LengthUnit::Millimetres;
}

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

SensorInfoView::SensorInfoView(MainFrame* mainWindow_, TavrixAnalogSerialDevice* device_)
    : SensorView(mainWindow_, device_, &sensorInfoTemplate) {}

uint8_t SensorInfoView::fieldOfStep(int s) { return s >= 0 && s < kSteps ? kStepFields[s] : 0xFF; }

void SensorInfoView::setupTranslationMap() {
    addToTranslationMap(kOutputTitleId, 128);
    addToTranslationMap(kSensorTitleId, 129);
}

void SensorInfoView::DoDataExchange() {
    getControl(outputList_, kOutputListId);
    getControl(sensorList_, kSensorListId);
}

int SensorInfoView::OnInitDialog() {
    SensorView::OnInitDialog();
    for (QTableWidget* list : {outputList_, sensorList_}) {
        list->setShowGrid(true);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setColumnCount(3);
        list->setHorizontalHeaderLabels({QString(), QString(), QString()});
        list->horizontalHeader()->setStretchLastSection(false);
        list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // Column widths from each list's client width W (W/3 truncated).
    const int w = outputList_->width() - 2 * outputList_->frameWidth();
    outputList_->setColumnWidth(0, w / 3 - 25);
    outputList_->setColumnWidth(1, w / 3 + 50);
    outputList_->setColumnWidth(2, w / 3 - 25);
    const int ws = sensorList_->width() - 2 * sensorList_->frameWidth();
    for (int c = 0; c < 3; ++c) sensorList_->setColumnWidth(c, ws / 3);
    outputList_->setRowCount(kOutputRows);
    sensorList_->setRowCount(kSensorRows);
    for (QTableWidget* list : {outputList_, sensorList_}) {
        for (int r = 0; r < list->rowCount(); ++r) {
            for (int c = 0; c < 3; ++c) {
                auto* item = new QTableWidgetItem;
                item->setTextAlignment(c == kItemColumn ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
                list->setItem(r, c, item);
            }
        }
    }
    return 1;
}

void SensorInfoView::setCell(QTableWidget* list, int row, int column, const QString& value) {
    if (QTableWidgetItem* item = list->item(row, column)) item->setText(value);
}

void SensorInfoView::translate() {
    const QStringList headers{uikit::loadQString(125), uikit::loadQString(126), uikit::loadQString(127)};
    outputList_->setHorizontalHeaderLabels(headers);
    sensorList_->setHorizontalHeaderLabels(headers);
    for (int r = 0; r < kOutputRows; ++r) setCell(outputList_, r, kItemColumn, uikit::loadQString(kOutputRowLabels[r]));
    for (int r = 0; r < kSensorRows; ++r) setCell(sensorList_, r, kItemColumn, uikit::loadQString(kSensorRowLabels[r]));
    const QString length = uikit::loadQString(lengthUnit == 1 ? 150 : 149);
    setCell(sensorList_, 2, kUnitColumn, length);
    setCell(sensorList_, 6, kUnitColumn, length);
    setCell(sensorList_, 3, kUnitColumn, uikit::loadQString(153));
    setCell(sensorList_, 5, kUnitColumn, uikit::loadQString(153));
    setCell(sensorList_, 4, kUnitColumn, uikit::loadQString(155));
    SensorView::translate();
}

void SensorInfoView::getCurrentValues() {
    postBusy(1);
    clearValues();
    step = 0;
    reading_ = true;
    readField(fieldOfStep(step));
}

void SensorInfoView::clearValues() {
    reading_ = false;  // a sequence that was filling them is abandoned
    for (int r = 0; r < kOutputRows; ++r) setCell(outputList_, r, kValueColumn, QString());
    for (int r = 0; r < kSensorRows; ++r) setCell(sensorList_, r, kValueColumn, QString());
}

void SensorInfoView::onRequestComplete(int result) {
    // A result while no read of the sequence is outstanding belongs to no
    // step: the sequence never runs past its last step.
    if (!reading_) return;
    statusText.clear();
    if (result != 1) {
        reading_ = false;
        postBusy(0);
        statusText = uikit::formatString(134, fieldOfStep(step) & 0xFF);
        requestReconnect();
    } else {
        const int32_t value = getField(fieldOfStep(step));
        if (step <= 2)
            decodeOutputStep(static_cast<uint32_t>(value));
        else
            decodeSensorStep(value);
        ++step;
        if (step >= kSteps) {
            reading_ = false;
            postBusy(0);
            statusText = uikit::loadString(135);
            sequenceSucceeded();
        } else {
            readField(fieldOfStep(step));
        }
    }
    postResult(result);
    if (!statusText.empty()) postStatusText();
}

void SensorInfoView::decodeOutputStep(uint32_t value) {
    if (step == 0) {
        setCell(outputList_, 0, kValueColumn, uikit::loadQString(sensorlink::outputHardwareTypeText(value, 1)));
        setCell(outputList_, 2, kValueColumn, uikit::loadQString(sensorlink::outputHardwareTypeText(value, 2)));
        const int pump = sensorlink::chargePumpText(value);
        setCell(sensorList_, 7, kValueColumn, pump != 0 ? uikit::loadQString(pump) : QString());
        return;
    }
    const auto decoded = sensorlink::outputConfigurationText(value);
    QString cell = uikit::loadQString(decoded.functionText);
    if (decoded.magnetText != 0) cell += " - " + uikit::loadQString(decoded.magnetText);
    setCell(outputList_, step == 1 ? 1 : 3, kValueColumn, cell);
}

void SensorInfoView::decodeSensorStep(int32_t value) {
    switch (step) {
        case 3: setCell(sensorList_, 0, kValueColumn, text(sensorlink::formatSerialOrVersion(value))); break;
        case 4: setCell(sensorList_, 1, kValueColumn, text(sensorlink::formatSerialOrVersion(value))); break;
        case 5: setCell(sensorList_, 2, kValueColumn, text(sensorlink::formatLength(value, unitInForce()))); break;
        case 6:
            setCell(sensorList_, 3, kValueColumn, text(sensorlink::formatHex4(value)));
            setCell(sensorList_, 4, kValueColumn, text(sensorlink::formatGradient(value)));
            break;
        case 7: setCell(sensorList_, 5, kValueColumn, text(sensorlink::formatHex4(value))); break;
        case 8: setCell(sensorList_, 6, kValueColumn, text(sensorlink::formatOffset(value, unitInForce()))); break;
        default: break;
    }
}

}  // namespace fieldsetup
