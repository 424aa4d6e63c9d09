/*
 * Fills two three-column tables, one for the outputs and one for the sensor, from a read of the
 * device that goes one field per step. The template lays out both lists and their titles, and
 * OnInitDialog sizes the columns and gives every cell an item, so later code only changes cell
 * text. translate writes the headers, labels and units. getCurrentValues reads the field of step
 * 0, and each onRequestComplete decodes it into that step's rows and reads the next field until
 * kSteps is reached. step and reading_ carry the sequence between calls, and clearValues drops
 * reading_ so that a late result is ignored.
 */
#include "sensor_info_view.h"

#include <QHeaderView>

#include "program_values.h"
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
        // Both lists get the same settings: one selectable row at a time, no sorting, no row
        // numbers, headers that ignore clicks and cells the user cannot edit.
        auto list = [] {
            auto* table = new QTableWidget;
            table->setSelectionMode(QAbstractItemView::SingleSelection);
            table->setSortingEnabled(false);
            table->verticalHeader()->hide();
            table->horizontalHeader()->setSectionsClickable(false);
            table->setEditTriggers(QAbstractItemView::NoEditTriggers);
            return table;
        };
        // Both lists are 361 wide at x 7, which leaves 7 on each side of the 375-wide dialog, and
        // each title sits just above its list.
        d.addControl(SensorInfoView::kOutputTitleId, newViewTitle("*Output Setup"), {7, 7, 361, 12});
        d.addControl(SensorInfoView::kOutputListId, list(), {7, 21, 361, 72});
        d.addControl(SensorInfoView::kSensorTitleId, newViewTitle("*Sensor Setup"), {7, 101, 361, 12});
        d.addControl(SensorInfoView::kSensorListId, list(), {7, 115, 361, 112});
    }
};

// The constructor passes this instance's address to the base, so it must outlive every view.
const SensorInfoTemplate sensorInfoTemplate;

constexpr int kItemColumn = 0;
constexpr int kValueColumn = 1;
constexpr int kUnitColumn = 2;

namespace info = sensorlink::info;
namespace sid = sensorlink::sid;

// Has the shape of the text-lookup callback that row formatters take.
std::string textOf(int id) { return uikit::loadString(id); }

}  // namespace

SensorInfoView::SensorInfoView(MainFrame* mainWindow_, TavrixAnalogSerialDevice* device_)
    : SensorView(mainWindow_, device_, &sensorInfoTemplate) {}

void SensorInfoView::setupTranslationMap() {
    addToTranslationMap(kOutputTitleId, info::titleText(info::List::Outputs));
    addToTranslationMap(kSensorTitleId, info::titleText(info::List::Sensor));
}

// The list pointers stay null until this binds them, and every later method dereferences them.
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
    // Here the value column takes 75 from the other two. With W = 600, W/3 = 200 gives 175, 250
    // and 175.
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
                // Each cell gets an item now because setCell skips cells without one. Labels align
                // left, while values and units are centred.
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

QTableWidget* SensorInfoView::listOf(info::List list) const {
    return list == info::List::Outputs ? outputList_ : sensorList_;
}

void SensorInfoView::translate() {
    const QStringList headers{uikit::loadQString(sid::kDataItem), uikit::loadQString(sid::kValue),
                              uikit::loadQString(sid::kUnit)};
    outputList_->setHorizontalHeaderLabels(headers);
    sensorList_->setHorizontalHeaderLabels(headers);
    for (const info::Row& row : info::rows()) {
        QTableWidget* list = listOf(row.list);
        setCell(list, row.row, kItemColumn, uikit::loadQString(row.label));
        // A unit id of 0 means the row has no unit, so its cell is cleared.
        const int unit = info::unitText(row.unit, lengthUnit);
        setCell(list, row.row, kUnitColumn, unit != 0 ? uikit::loadQString(unit) : QString());
    }
    SensorView::translate();
}

// clearValues runs before reading_ is set, because clearValues resets it.
void SensorInfoView::getCurrentValues() {
    postBusy(1);
    clearValues();
    step = 0;
    reading_ = true;
    readField(info::fieldOfStep(step));
}

void SensorInfoView::clearValues() {
    reading_ = false;  // a sequence that was filling them is abandoned
    for (const info::Row& row : info::rows()) setCell(listOf(row.list), row.row, kValueColumn, QString());
}

void SensorInfoView::onRequestComplete(int result) {
    // A result while no read of the sequence is outstanding belongs to no
    // step: the sequence never runs past its last step.
    if (!reading_) return;
    statusText.clear();
    // Any result but 1 ends the sequence at this step and keeps the values already shown. It names
    // the step's field before requestReconnect, which may append to the text.
    if (result != 1) {
        reading_ = false;
        postBusy(0);
        statusText = uikit::formatString(sid::kErrorReadingField, info::fieldOfStep(step));
        requestReconnect();
    } else {
        // The completed read left the value in the device's field table, and one field may feed
        // several rows, each with its own format.
        const int32_t value = getField(info::fieldOfStep(step));
        for (const info::Row& row : info::rows()) {
            if (row.step == step)
                setCell(listOf(row.list), row.row, kValueColumn,
                        QString::fromStdString(row.format(value, lengthUnit, textOf)));
        }
        ++step;
        // step reaches kSteps only after the last field's result. Only then does the sequence end
        // and report success to the window.
        if (step >= kSteps) {
            reading_ = false;
            postBusy(0);
            statusText = uikit::loadString(sid::kCommunicationsComplete);
            sequenceSucceeded();
        } else {
            readField(info::fieldOfStep(step));
        }
    }
    // The LED gets every step's result. Status text is posted only on failure or completion,
    // because statusText was cleared above.
    postResult(result);
    if (!statusText.empty()) postStatusText();
}

}  // namespace fieldsetup
