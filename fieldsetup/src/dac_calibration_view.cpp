/*
 * Shows and edits the sensor's calibration of its two DACs: their hardware types and, per DAC, the
 * output at DAC minimum and maximum. The controls come from a template laid out in dialog units,
 * and `mode_` says which exchange is under way. Read, SetDac, Write and ManualSetup each start
 * requests, and `onRequestComplete` routes every result by mode until it returns to Idle. A read
 * fills both type boxes from the first field and the four point edits from the next ones. Apply
 * Changes, the Set DAC buttons and the manual setup run only while idle, and `applyGate_` enables
 * Apply as values are read and changed.
 */
#include "dac_calibration_view.h"

#include <QGroupBox>
#include <QLabel>

#include "main_frame.h"
#include "sensorlink/field_catalogue.h"
#include "uikit/modal_questions.h"
#include "uikit/string_resources.h"

namespace fieldsetup {
namespace {

using sensorlink::DacControl;
using V = DacCalibrationView;
namespace sid = sensorlink::dac_sid;

// The ids of one DAC's group of controls.
struct DacGroupIds {
    int group, typeLabel, typeBox;
    int atMinLabel, atMinEdit, atMinUnit, minButton;
    int atMaxLabel, atMaxEdit, atMaxUnit, maxButton;
    int manualButton;
};
// Index 0 is DAC 1 and index 1 DAC 2; the layout loop and the translation map both walk them in
// that order.
constexpr DacGroupIds kGroups[2] = {
    {V::kDac1GroupId, V::kDac1TypeLabelId, V::kDac1TypeBoxId, V::kDac1AtMinLabelId, V::kDac1AtMinEditId,
     V::kDac1AtMinUnitId, V::kDac1MinButtonId, V::kDac1AtMaxLabelId, V::kDac1AtMaxEditId, V::kDac1AtMaxUnitId,
     V::kDac1MaxButtonId, V::kDac1ManualButtonId},
    {V::kDac2GroupId, V::kDac2TypeLabelId, V::kDac2TypeBoxId, V::kDac2AtMinLabelId, V::kDac2AtMinEditId,
     V::kDac2AtMinUnitId, V::kDac2MinButtonId, V::kDac2AtMaxLabelId, V::kDac2AtMaxEditId, V::kDac2AtMaxUnitId,
     V::kDac2MaxButtonId, V::kDac2ManualButtonId},
};

// DLG_DORVA_DACCAL: a group per DAC with its type, its two points with a
// button each that drives the DAC there, and its manual calibration setup;
// Apply Changes below. The label column is wide enough for its texts in the
// platform's proportional font, which runs wider than the average character
// width that dialog units are counted in.
class DacCalibrationTemplate : public uikit::DialogTemplate {
public:
    const char* name() const override { return "DLG_DORVA_DACCAL"; }
    QSize sizeInDialogUnits() const override { return {V::kWidthInDialogUnits, V::kHeightInDialogUnits}; }
    void build(uikit::BaseDialog& d) const override {
        constexpr int kLabelWidth = 110;
        // The fields start 3 units right of the 110-unit label column: 12 + 110 + 3 = 125.
        constexpr int kFieldLeft = 12 + kLabelWidth + 3;
        const char* groupTitles[2] = {"*DAC 1 Setup", "*DAC 2 Setup"};
        for (int i = 0; i < 2; ++i) {
            const DacGroupIds& g = kGroups[i];
            // Each group is 116 units high and the next starts 123 lower, leaving a 7-unit gap:
            // DAC 2's group runs from 128 to 244, above Apply at 260.
            const int top = 5 + i * 123;
            d.addControl(g.group, new QGroupBox(groupTitles[i]), {5, top, 356, 116});
            d.addControl(g.typeLabel, new QLabel("*Hardware Type"), {12, top + 17, kLabelWidth, 10});
            auto* box = new QComboBox;
            box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            d.addControl(g.typeBox, box, {kFieldLeft, top + 15, 150, 14});
            // Lays out one point's row. The label sits 2 units below the edit so that their texts
            // line up, the unit follows the 60-unit edit after 5 units (+65), and the button
            // follows the 35-unit unit label after 5 more (+105).
            const auto point = [&](int y, int labelId, int editId, int unitId, int buttonId, const char* label,
                                   const char* button) {
                d.addControl(labelId, new QLabel(label), {12, y + 2, kLabelWidth, 10});
                auto* edit = new QLineEdit;
                edit->setAlignment(Qt::AlignRight);
                d.addControl(editId, edit, {kFieldLeft, y, 60, 13});
                d.addControl(unitId, new QLabel("*unit"), {kFieldLeft + 65, y + 2, 35, 10});
                d.addControl(buttonId, new QPushButton(button), {kFieldLeft + 105, y - 1, 120, 15});
            };
            point(top + 37, g.atMinLabel, g.atMinEdit, g.atMinUnit, g.minButton, "*Output At DAC Minimum",
                  "*Set DAC to Minimum");
            point(top + 57, g.atMaxLabel, g.atMaxEdit, g.atMaxUnit, g.maxButton, "*Output At DAC Maximum",
                  "*Set DAC to Maximum");
            d.addControl(g.manualButton, new QPushButton("*Setup Manual DAC Calibration"),
                         {kFieldLeft, top + 88, 150, 15});
        }
        auto* apply = d.addControl(V::kApplyButtonId, new QPushButton("*Apply Changes"), {133, 260, 100, 18});
        // Apply stays disabled until `applyGate_`, attached in `OnInitDialog`, enables it.
        apply->setEnabled(false);
    }
};

const DacCalibrationTemplate dacCalibrationTemplate;

// The point edits by index, and the unit labels.
constexpr int kPointEditIds[sensorlink::kCalibrationPoints] = {V::kDac1AtMinEditId, V::kDac1AtMaxEditId,
                                                               V::kDac2AtMinEditId, V::kDac2AtMaxEditId};
// Same order as `kPointEditIds`, so each unit label belongs to the point edit at the same index.
constexpr int kUnitIds[] = {V::kDac1AtMinUnitId, V::kDac1AtMaxUnitId, V::kDac2AtMinUnitId, V::kDac2AtMaxUnitId};

// Read steps 1-4 fill the point edits in order.
int pointIndexOfStep(int step) { return step - 1; }

}  // namespace

DacCalibrationView::DacCalibrationView(MainFrame* mainWindow_, TavrixAnalogSerialDevice* device_)
    : SensorView(mainWindow_, device_, &dacCalibrationTemplate) {}

void DacCalibrationView::setupTranslationMap() {
    addToTranslationMap(kDac1GroupId, sid::kDac1Setup);
    addToTranslationMap(kDac2GroupId, sid::kDac2Setup);
    addToTranslationMap(kDac1TypeLabelId, sid::kOutput1HardwareType);
    addToTranslationMap(kDac2TypeLabelId, sid::kOutput2HardwareType);
    for (const DacGroupIds& g : kGroups) {
        addToTranslationMap(g.atMinLabel, sid::kOutputAtDacMinimum);
        addToTranslationMap(g.atMaxLabel, sid::kOutputAtDacMaximum);
        addToTranslationMap(g.minButton, sid::kSetDacToMinimum);
        addToTranslationMap(g.maxButton, sid::kSetDacToMaximum);
        addToTranslationMap(g.manualButton, sid::kSetupManualCalibration);
    }
    addToTranslationMap(kApplyButtonId, sid::kApplyChanges);
}

void DacCalibrationView::DoDataExchange() {
    getControl(dac1Box_, kDac1TypeBoxId);
    getControl(dac2Box_, kDac2TypeBoxId);
    // `points_` follows `kPointEditIds`: 0 and 1 are DAC 1's minimum and maximum, 2 and 3 are DAC
    // 2's.
    for (int i = 0; i < sensorlink::kCalibrationPoints; ++i) getControl(points_[static_cast<std::size_t>(i)], kPointEditIds[i]);
    getControl(applyButton_, kApplyButtonId);
}

int DacCalibrationView::OnInitDialog() {
    SensorView::OnInitDialog();
    // A DAC 1 choice also rebuilds DAC 2's list and the unit labels; a DAC 2 choice only counts as
    // a user change.
    connect(dac1Box_, &QComboBox::activated, this, [this] { onDac1TypeChange(); });
    connect(dac2Box_, &QComboBox::activated, this, [this] { applyGate_.userChanged(); });
    for (QLineEdit* e : points_) connect(e, &QLineEdit::textChanged, this, [this] { applyGate_.userChanged(); });
    const auto onClick = [this](int id, auto action) {
        connect(static_cast<QPushButton*>(control(id)), &QPushButton::clicked, this, action);
    };
    using sensorlink::DacLimit;
    onClick(kDac1MinButtonId, [this] { setDac(1, DacLimit::Minimum); });
    onClick(kDac1MaxButtonId, [this] { setDac(1, DacLimit::Maximum); });
    onClick(kDac2MinButtonId, [this] { setDac(2, DacLimit::Minimum); });
    onClick(kDac2MaxButtonId, [this] { setDac(2, DacLimit::Maximum); });
    onClick(kDac1ManualButtonId, [this] { setupManualCalibration(1); });
    onClick(kDac2ManualButtonId, [this] { setupManualCalibration(2); });
    connect(applyButton_, &QPushButton::clicked, this, [this] { applyChanges(); });
    fillDac1List();
    // DAC 2's box starts with its Inactive entry alone; the entries that depend on DAC 1's type
    // are added by `showDac1Type`.
    dac2Box_->addItem(uikit::loadQString(sid::kInactive), sensorlink::kDac2Inactive);
    dac2Box_->setCurrentIndex(-1);
    applyGate_.attach(applyButton_);
    return 1;
}

// An empty selection (index -1) gives no value rather than the data of some entry.
std::optional<int> DacCalibrationView::selectedData(const QComboBox* box) {
    if (box->currentIndex() < 0) return std::nullopt;
    return box->currentData().toInt();
}

void DacCalibrationView::fillDac1List() {
    dac1Box_->clear();
    for (const sensorlink::DacTypeItem& item : sensorlink::kDac1TypeItems)
        dac1Box_->addItem(uikit::loadQString(item.text), item.data);
    dac1Box_->setCurrentIndex(-1);
}

// Refills both lists in the current language while keeping the choices. DAC 1 keeps its index; DAC
// 2's type is kept as data, because its list is rebuilt from DAC 1's type.
void DacCalibrationView::translate() {
    const int dac1Index = dac1Box_->currentIndex();
    const std::optional<int> dac2Type = selectedData(dac2Box_);
    fillDac1List();
    dac2Box_->clear();
    dac2Box_->addItem(uikit::loadQString(sid::kInactive), sensorlink::kDac2Inactive);
    // Only Inactive exists in the fresh list, so it is selected here alone; any other DAC 2 type
    // is selected again by `showDac1Type` below.
    dac2Box_->setCurrentIndex(dac2Type == sensorlink::kDac2Inactive ? 0 : -1);
    // With no DAC 1 type chosen, DAC 2 keeps only Inactive and the unit labels stay as they were.
    if (dac1Index >= 0) {
        dac1Box_->setCurrentIndex(dac1Index);
        showDac1Type(dac2Type);
    }
    SensorView::translate();
}

void DacCalibrationView::onDac1TypeChange() {
    showDac1Type(selectedData(dac2Box_));
    applyGate_.userChanged();
}

// Recomputes DAC 2's type from `dac2Before` and DAC 1's type. The box's first entry (Inactive) is
// kept, and every later entry is replaced by items[1] onward. If the computed type is not in the
// new list, `findData` gives -1 and nothing is selected. All four unit labels follow DAC 1's
// output kind.
void DacCalibrationView::showDac1Type(std::optional<int> dac2Before) {
    const std::optional<int> dac1Type = selectedData(dac1Box_);
    const std::optional<int> dac2Type = sensorlink::dac2TypeAfterChange(dac2Before, dac1Type);
    const std::vector<sensorlink::DacTypeItem> items = sensorlink::dac2TypeItems(dac1Type);
    while (dac2Box_->count() > 1) dac2Box_->removeItem(dac2Box_->count() - 1);
    for (std::size_t i = 1; i < items.size(); ++i) dac2Box_->addItem(uikit::loadQString(items[i].text), items[i].data);
    dac2Box_->setCurrentIndex(dac2Type ? dac2Box_->findData(*dac2Type) : -1);
    const QString unit = uikit::loadQString(sensorlink::outputUnitText(sensorlink::dacOutputKind(dac1Type)));
    for (int id : kUnitIds) uikit::setControlText(control(id), unit);
}

// Blanks every control and marks the values pending before step 0 is read, so Apply cannot act on
// values that are not yet read.
void DacCalibrationView::getCurrentValues() {
    postBusy(1);
    dac1Box_->setCurrentIndex(-1);
    dac2Box_->setCurrentIndex(-1);
    for (QLineEdit* e : points_) e->clear();
    applyGate_.valuesPending();
    step_ = 0;
    mode_ = Mode::Read;
    readField(sensorlink::dacCalibrationField(step_));
}

void DacCalibrationView::clearValues() {
    mode_ = Mode::Idle;  // a sequence under way is abandoned
    dac1Box_->setCurrentIndex(-1);
    dac2Box_->setCurrentIndex(-1);
    for (QLineEdit* e : points_) e->clear();
    applyGate_.valuesPending();
}

// `reading_` keeps every raw value read, for `dacCalibrationWrites` to compare with the entries.
void DacCalibrationView::showReadStep(int step, int32_t value) {
    reading_[static_cast<std::size_t>(step)] = value;
    // Step 0 holds both types. DAC 1 is selected first, so that `showDac1Type` builds DAC 2's list
    // for it before DAC 2's type is looked up in that list.
    if (step == 0) {
        const sensorlink::DacTypes types = sensorlink::dacTypesOfConfiguration(value);
        dac1Box_->setCurrentIndex(types.dac1 ? dac1Box_->findData(*types.dac1) : -1);
        showDac1Type(std::nullopt);
        dac2Box_->setCurrentIndex(types.dac2 ? dac2Box_->findData(*types.dac2) : -1);
        return;
    }
    // Steps 1 to 4 map to point indexes 0 to 3.
    points_[static_cast<std::size_t>(pointIndexOfStep(step))]->setText(
        QString::fromStdString(sensorlink::calibrationPointText(value)));
}

void DacCalibrationView::focusControl(DacControl c) {
    // Each point control follows the two type controls in `DacControl`, so its value minus 2 is
    // its index in `points_`.
    QWidget* target = c == DacControl::Dac1Type   ? static_cast<QWidget*>(dac1Box_)
                      : c == DacControl::Dac2Type ? static_cast<QWidget*>(dac2Box_)
                                                  : points_[static_cast<std::size_t>(c) - 2];
    target->setFocus();
    // A point's text is selected so that the user can type over the refused entry.
    if (auto* line = dynamic_cast<QLineEdit*>(target)) line->selectAll();
}

// Acts only while idle and once every value has been read. A refusal shows its message and focuses
// the control it names, and nothing is written.
void DacCalibrationView::applyChanges() {
    if (mode_ != Mode::Idle || !applyGate_.valuesComplete()) return;
    sensorlink::DacCalibrationEntries entries;
    entries.dac1Type = selectedData(dac1Box_);
    entries.dac2Type = selectedData(dac2Box_);
    for (std::size_t i = 0; i < points_.size(); ++i) entries.points[i] = points_[i]->text().toStdString();
    auto checked = sensorlink::dacCalibrationWrites(entries, reading_);
    if (const auto* refusal = std::get_if<sensorlink::DacRefusal>(&checked)) {
        uikit::messageBox(uikit::loadString(refusal->stringId), platform::kMbOk, window());
        focusControl(refusal->focus);
        return;
    }
    startWrites(Mode::Write, std::move(std::get<std::vector<sensorlink::FieldWrite>>(checked)));
}

// A single unstored write drives the chosen DAC to its limit; its result ends the SetDac mode.
void DacCalibrationView::setDac(int dac, sensorlink::DacLimit limit) {
    if (mode_ != Mode::Idle) return;
    postBusy(1);
    mode_ = Mode::SetDac;
    const sensorlink::FieldWrite drive = sensorlink::dacDriveWrite(dac, limit);
    writeField(drive.field, drive.value);
}

// Nothing is written unless the user answers Yes.
void DacCalibrationView::setupManualCalibration(int dac) {
    if (mode_ != Mode::Idle) return;
    if (uikit::messageBox(uikit::loadString(sid::kManualCalibrationQuestion),
                          platform::kMbYesNo | platform::kMbIconQuestion, window()) != platform::kIdYes)
        return;
    startWrites(Mode::ManualSetup, sensorlink::manualCalibrationSetupWrites(dac));
}

void DacCalibrationView::startWrites(Mode mode, std::vector<sensorlink::FieldWrite> writes) {
    postBusy(1);
    mode_ = mode;
    startWriteAndStore(std::move(writes));
}

// Back to Idle, no longer busy. With `reconnect`, the view asks for the link to be established
// anew.
void DacCalibrationView::finishWithStatus(std::string text, bool reconnect) {
    mode_ = Mode::Idle;
    postBusy(0);
    statusText = std::move(text);
    if (reconnect) requestReconnect();
}

// Read steps chain: each good result shows its value and reads the next field until
// `kDacCalibrationSteps` are done, and the first failure ends the read with a reconnect. Write and
// ManualSetup go through the write-and-store sequence.
void DacCalibrationView::onRequestComplete(int result) {
    // A result while no request of this view is outstanding belongs to no
    // step (a sequence abandoned when the link went).
    if (mode_ == Mode::Idle) return;
    statusText.clear();
    const bool ok = result == 1;
    if (mode_ == Mode::Read) {
        const uint8_t field = sensorlink::dacCalibrationField(step_);
        if (!ok) {
            // A failed read leaves the values read so far, and the later controls stay empty.
            finishWithStatus(uikit::formatString(sid::kErrorReadingField, field), true);
        } else {
            showReadStep(step_, getField(field));
            if (++step_ < sensorlink::kDacCalibrationSteps) {
                readField(sensorlink::dacCalibrationField(step_));
            } else {
                applyGate_.valuesRead();
                finishWithStatus(uikit::loadString(sid::kCommunicationsComplete), false);
                sequenceSucceeded();
            }
        }
    } else if (mode_ == Mode::SetDac) {
        // The drive is not stored: it lasts until the sensor is written again.
        if (ok) {
            finishWithStatus(uikit::loadString(sid::kCommunicationsComplete), false);
            sequenceSucceeded();
        } else {
            finishWithStatus(uikit::formatString(sid::kErrorWritingField, sensorlink::field::kSetDac), true);
        }
    } else if (const auto outcome = takeWriteAndStoreResult(result)) {
        // A manual setup whose field fails asks for no reconnection: the
        // user is at the sensor.
        const bool manualSetup = mode_ == Mode::ManualSetup;
        mode_ = Mode::Idle;
        if (outcome->ok()) applyGate_.changesWritten();
        // The reconnect flag is passed as `!manualSetup`, so a failed plain write asks for
        // reconnection and a failed manual setup does not. The returned value replaces `result`
        // for the posting below.
        result = finishWriteAndStore(*outcome, !manualSetup);
    }
    // Every result is posted, including those of steps still under way.
    postResult(result);
    if (!statusText.empty()) postStatusText();
}

}  // namespace fieldsetup
