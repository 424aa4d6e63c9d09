/*
 * Shows and edits the setup of one output (its function, magnet, the two setpoints with their
 * outputs and the three error outputs), the output being the number given at construction.
 * getCurrentValues reads the output's fields one step at a time: each result comes back to
 * onRequestComplete, which decodes it into reading_, shows it and reads the next step until
 * kOutputSetupSteps is reached. Apply checks the entries with sensorlink::checkOutputSetup, asks
 * its questions, then writes and stores them as one sequence. The two Get Magnet Position buttons
 * read one magnet's position into Null or Span. mode_ records which of these is under way,
 * editsLive_ keeps text filled in by code from counting as a user change, and applyGate_ decides
 * when Apply may write.
 */
#include "output_setup_view.h"

#include <QGroupBox>
#include <QLabel>

#include "main_frame.h"
#include "program_values.h"
#include "sensorlink/field_catalogue.h"
#include "uikit/modal_questions.h"
#include "uikit/string_resources.h"

namespace fieldsetup {
namespace {

using sensorlink::SetupControl;
using V = OutputSetupView;
namespace sid = sensorlink::output_sid;

// DLG_DORVA_OUTPUTSETUP: function and magnet, the scaling group with its
// two setpoints and their outputs, the error output group, Apply Changes.
class OutputSetupTemplate : public uikit::DialogTemplate {
public:
    // The template looked up by this name. Control rectangles below are x, y, width, height; for
    // example the function box at x 75 starts 5 to the right of its 60-wide label at x 10.
    const char* name() const override { return "DLG_DORVA_OUTPUTSETUP"; }
    QSize sizeInDialogUnits() const override { return {400, 325}; }
    void build(uikit::BaseDialog& d) const override {
        const auto label = [](const char* text) { return new QLabel(text); };
        const auto edit = [] {
            auto* e = new QLineEdit;
            e->setAlignment(Qt::AlignRight);
            return e;
        };
        const auto list = [] {
            auto* box = new QComboBox;
            box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            return box;
        };
        // The starred texts are replaced at run time: through the translation map,
        // clearFunctionLabels and onFunctionChange, or the unit label updates.
        d.addControl(V::kFunctionLabelId, label("*Function"), {10, 10, 60, 10});
        d.addControl(V::kFunctionBoxId, list(), {75, 8, 150, 14});
        d.addControl(V::kMagnetLabelId, label("*Magnet"), {10, 28, 60, 10});
        d.addControl(V::kMagnetBoxId, list(), {75, 26, 150, 14});

        d.addControl(V::kScalingGroupId, new QGroupBox("*Output Scaling"), {5, 48, 390, 124});
        // One row: label, edit, unit and, for the setpoints, a button.
        const auto row = [&](int y, int labelId, int editId, int unitId, const char* text) {
            d.addControl(labelId, label(text), {12, y + 2, 175, 10});
            d.addControl(editId, edit(), {190, y, 60, 13});
            d.addControl(unitId, label("*units"), {255, y + 2, 35, 10});
        };
        row(64, V::kOutputAtNullLabelId, V::kOutputAtNullEditId, V::kOutputAtNullUnitId, "*Output at Null (Setpoint 1)");
        row(82, V::kNullLabelId, V::kNullEditId, V::kNullUnitId, "*Null (Setpoint 1)");
        d.addControl(V::kNullPositionButtonId, new QPushButton("*Get Magnet Position"), {293, 81, 95, 15});
        row(112, V::kOutputAtSpanLabelId, V::kOutputAtSpanEditId, V::kOutputAtSpanUnitId, "*Output at Span (Setpoint 2)");
        row(130, V::kSpanLabelId, V::kSpanEditId, V::kSpanUnitId, "*Span (Setpoint 2)");
        d.addControl(V::kSpanPositionButtonId, new QPushButton("*Get Magnet Position"), {293, 129, 95, 15});

        d.addControl(V::kErrorGroupId, new QGroupBox("*Error Output"), {5, 180, 390, 76});
        // The same layout as row, but with a 210-wide label, which moves the edit to x 225 and the
        // unit to x 290.
        const auto errorRow = [&](int y, int labelId, int editId, int unitId, const char* text) {
            d.addControl(labelId, label(text), {12, y + 2, 210, 10});
            d.addControl(editId, edit(), {225, y, 60, 13});
            d.addControl(unitId, label("*units"), {290, y + 2, 35, 10});
        };
        errorRow(196, V::kErrorHighLabelId, V::kErrorHighEditId, V::kErrorHighUnitId, "*Magnet Out Of Range High");
        errorRow(214, V::kErrorLowLabelId, V::kErrorLowEditId, V::kErrorLowUnitId, "*Magnet Out Of Range Low");
        errorRow(232, V::kOtherErrorLabelId, V::kOtherErrorEditId, V::kOtherErrorUnitId, "*Other Error");

        d.addControl(V::kApplyButtonId, new QPushButton("*Apply Changes"), {150, 268, 100, 18});
    }
};

// One template shared by every OutputSetupView, each of which keeps its address. Static storage
// keeps it alive for all of them.
const OutputSetupTemplate outputSetupTemplate;

// The edits' control ids, by sensorlink::editIndex.
constexpr int kEditIds[sensorlink::kSetupEdits] = {V::kNullEditId,       V::kSpanEditId,
                                                   V::kErrorHighEditId,  V::kErrorLowEditId,
                                                   V::kOtherErrorEditId, V::kOutputAtNullEditId,
                                                   V::kOutputAtSpanEditId};
// The unit labels that show the output quantity: the three error outputs and the two outputs at
// the setpoints. Null and Span take the setpoint unit instead.
constexpr int kOutputUnitIds[] = {V::kErrorHighUnitId, V::kErrorLowUnitId, V::kOtherErrorUnitId,
                                  V::kOutputAtNullUnitId, V::kOutputAtSpanUnitId};
// The four labels whose texts depend on the selected function. They are emptied until a function
// is known.
constexpr int kFunctionLabelIds[] = {V::kOutputAtNullLabelId, V::kOutputAtSpanLabelId, V::kNullLabelId,
                                     V::kSpanLabelId};

// The edit that a read step fills.
struct StepEdit {
    int step;
    SetupControl edit;
};
// Each read step other than hardware and configuration fills exactly one edit. showReadStep
// searches this table by step, so the order of entries does not matter, and a step with no entry
// shows nothing.
constexpr StepEdit kStepEdits[] = {
    {sensorlink::kStepNull, SetupControl::Null},
    {sensorlink::kStepSpan, SetupControl::Span},
    {sensorlink::kStepOutputAtNull, SetupControl::OutputAtNull},
    {sensorlink::kStepOutputAtSpan, SetupControl::OutputAtSpan},
    {sensorlink::kStepErrorLow, SetupControl::ErrorLow},
    {sensorlink::kStepErrorHigh, SetupControl::ErrorHigh},
    {sensorlink::kStepOtherError, SetupControl::OtherError},
};

// List items: string id and item data.
struct ListItem {
    // text is a string id; data is the code that selectedData hands back and the checks and writes
    // use.
    int text;
    int data;
};
// The lists offer the texts the sensor information shows for the codes.
namespace item_sid = sensorlink::sid;
constexpr ListItem kFunctionItems[] = {{item_sid::kInactive, sensorlink::kInactive},
                                       {item_sid::kPosition, sensorlink::kPosition},
                                       {item_sid::kVelocityWithDirection, sensorlink::kVelocityWithDirection},
                                       {item_sid::kVelocityWithoutDirection, sensorlink::kVelocityWithoutDirection}};
// getMagnetPosition maps data 1 to the magnet 1 position field and any other value to magnet 2's.
constexpr ListItem kMagnetItems[] = {{item_sid::kMagnet1, 1}, {item_sid::kMagnet2, 2}};

// An id of 0 gives an empty text instead of a load, so a label with no text to show is cleared.
QString textOf(int id) { return id != 0 ? uikit::loadQString(id) : QString(); }

}  // namespace

// outputNumber_ picks which output's fields outputSetupField and the write sequence address.
OutputSetupView::OutputSetupView(MainFrame* mainWindow_, TavrixAnalogSerialDevice* device_, int outputNumber)
    : SensorView(mainWindow_, device_, &outputSetupTemplate), outputNumber_(outputNumber) {}

// An index outside 0 to kSetupEdits - 1 gives nullptr. onFunctionChange, showReadStep,
// focusControl and the position read use the result without checking, so they may only pass
// controls that have an edit index.
QLineEdit* OutputSetupView::edit(SetupControl control) const {
    const int index = sensorlink::editIndex(control);
    return index >= 0 && index < sensorlink::kSetupEdits ? edits_[index] : nullptr;
}

// Both position buttons share one string. The setpoint and output labels and all unit labels are
// absent here, because onFunctionChange and the unit updates set them, and translate reruns those
// updates.
void OutputSetupView::setupTranslationMap() {
    addToTranslationMap(kFunctionLabelId, sid::kFunction);
    addToTranslationMap(kMagnetLabelId, sid::kMagnet);
    addToTranslationMap(kScalingGroupId, sid::kOutputScaling);
    addToTranslationMap(kNullPositionButtonId, sid::kGetMagnetPosition);
    addToTranslationMap(kSpanPositionButtonId, sid::kGetMagnetPosition);
    addToTranslationMap(kErrorGroupId, sid::kErrorOutput);
    addToTranslationMap(kErrorHighLabelId, sid::kOutputWhenAboveSpan);
    addToTranslationMap(kErrorLowLabelId, sid::kOutputWhenBelowNull);
    addToTranslationMap(kOtherErrorLabelId, sid::kOtherError);
    addToTranslationMap(kApplyButtonId, sid::kApplyChanges);
}

void OutputSetupView::DoDataExchange() {
    getControl(functionBox_, kFunctionBoxId);
    getControl(magnetBox_, kMagnetBoxId);
    // edits_[i] gets the widget of kEditIds[i], so edits_ is indexed by editIndex just as
    // reading_.edits and entries.edits are.
    for (int i = 0; i < sensorlink::kSetupEdits; ++i) getControl(edits_[i], kEditIds[i]);
    getControl(nullPositionButton_, kNullPositionButtonId);
    getControl(spanPositionButton_, kSpanPositionButtonId);
    getControl(applyButton_, kApplyButtonId);
}

int OutputSetupView::OnInitDialog() {
    SensorView::OnInitDialog();
    // activated fires only on a user's choice, not on setCurrentIndex, so filling the boxes from a
    // read does not call these. showReadStep calls onFunctionChange itself. textChanged does fire
    // on setText, which is why editsLive_ guards the edits.
    connect(functionBox_, &QComboBox::activated, this, [this] { onFunctionChange(); });
    connect(magnetBox_, &QComboBox::activated, this, [this] { enableApplyIfLive(); });
    for (int i = 0; i < sensorlink::kSetupEdits; ++i) {
        // The Span edit alone goes to onSpanChange, so a Null derived from it follows while the
        // user types.
        if (kEditIds[i] == kSpanEditId)
            connect(edits_[i], &QLineEdit::textChanged, this, [this] { onSpanChange(); });
        else
            connect(edits_[i], &QLineEdit::textChanged, this, [this] { enableApplyIfLive(); });
    }
    connect(nullPositionButton_, &QPushButton::clicked, this, [this] { getMagnetPosition(kNullPositionButtonId); });
    connect(spanPositionButton_, &QPushButton::clicked, this, [this] { getMagnetPosition(kSpanPositionButtonId); });
    connect(applyButton_, &QPushButton::clicked, this, [this] { applyChanges(); });
    fillLists();
    clearFunctionLabels();
    applyGate_.attach(applyButton_);
    return 1;
}

void OutputSetupView::fillLists() {
    // The selected index is kept across the reload. Items are always added in the same order, so
    // the index still points to the same code, and -1 stays no selection.
    const auto fill = [](QComboBox* box, const auto& items) {
        const int index = box->currentIndex();
        box->clear();
        for (const ListItem& item : items) box->addItem(uikit::loadQString(item.text), item.data);
        box->setCurrentIndex(index);
    };
    fill(functionBox_, kFunctionItems);
    fill(magnetBox_, kMagnetItems);
}

void OutputSetupView::translate() {
    fillLists();
    updateSetpointUnitLabels();
    updateOutputUnitLabels();
    SensorView::translate();
}

// nullopt selects nothing. A code not in the list also selects nothing, because findData then
// returns -1.
void OutputSetupView::selectByData(QComboBox* box, std::optional<int> data) {
    box->setCurrentIndex(data ? box->findData(*data) : -1);
}

// No selection gives nullopt; otherwise the item's data as an int.
std::optional<int> OutputSetupView::selectedData(const QComboBox* box) const {
    if (box->currentIndex() < 0) return std::nullopt;
    return box->currentData().toInt();
}

void OutputSetupView::updateOutputUnitLabels() {
    // The unit follows the hardware kind from the hardware step. After reading_ is reset it shows
    // the unit of the default kind.
    const QString unit = textOf(sensorlink::outputUnitText(reading_.hardware.kind));
    for (int id : kOutputUnitIds) uikit::setControlText(control(id), unit);
}

void OutputSetupView::updateSetpointUnitLabels() {
    // Both setpoints share one unit, which depends on the selected function and the length unit.
    const QString unit = textOf(sensorlink::setpointUnitText(selectedData(functionBox_), lengthUnit));
    uikit::setControlText(control(kNullUnitId), unit);
    uikit::setControlText(control(kSpanUnitId), unit);
}

void OutputSetupView::clearFunctionLabels() {
    for (int id : kFunctionLabelIds) uikit::setControlText(control(id), QString());
}

void OutputSetupView::enableApplyIfLive() {
    // editsLive_ is false while code fills or clears the controls, so only the user's own changes
    // reach the gate.
    if (editsLive_) applyGate_.userChanged();
}

// Runs for a user's choice and for the configuration step of a read. The position buttons follow
// the function only when hardware is present; otherwise they keep the state enableAllControls gave
// them. When fixedNullText yields a text for this function and the current Span, Null takes that
// text and is locked. Otherwise Null is editable only when hardware is present.
void OutputSetupView::onFunctionChange() {
    const std::optional<int> function = selectedData(functionBox_);
    if (reading_.hardware.present) {
        nullPositionButton_->setEnabled(function == sensorlink::kPosition);
        spanPositionButton_->setEnabled(function == sensorlink::kPosition);
    }
    updateSetpointUnitLabels();
    const sensorlink::FunctionTexts texts = sensorlink::functionTexts(function);
    uikit::setControlText(control(kOutputAtNullLabelId), textOf(texts.outputAtNull));
    uikit::setControlText(control(kOutputAtSpanLabelId), textOf(texts.outputAtSpan));
    uikit::setControlText(control(kNullLabelId), textOf(texts.null));
    uikit::setControlText(control(kSpanLabelId), textOf(texts.span));
    QLineEdit* null = edit(SetupControl::Null);
    if (const auto fixed = sensorlink::fixedNullText(function, edit(SetupControl::Span)->text().toStdString())) {
        null->setText(QString::fromStdString(*fixed));
        null->setEnabled(false);
    } else {
        null->setEnabled(reading_.hardware.present);
    }
    enableApplyIfLive();
}

void OutputSetupView::onSpanChange() {
    // Ignores text set by code during a read or clear. For velocity with direction, Null is kept
    // derived from Span; the Null edit's own textChanged then also reaches the gate.
    if (!editsLive_) return;
    const std::optional<int> function = selectedData(functionBox_);
    if (function == sensorlink::kVelocityWithDirection) {
        if (const auto fixed = sensorlink::fixedNullText(function, edit(SetupControl::Span)->text().toStdString()))
            edit(SetupControl::Null)->setText(QString::fromStdString(*fixed));
    }
    enableApplyIfLive();
}

// Does not check mode_, so a sequence under way is replaced by this read. Every control and
// reading_ are reset first, so nothing from an earlier read stays visible. The read starts at the
// hardware step, and each next step is requested from onRequestComplete.
void OutputSetupView::getCurrentValues() {
    postBusy(1);
    clearFunctionLabels();
    reading_ = {};
    editsLive_ = false;
    functionBox_->setCurrentIndex(-1);
    magnetBox_->setCurrentIndex(-1);
    for (QLineEdit* e : edits_) e->clear();
    updateOutputUnitLabels();
    applyGate_.valuesPending();
    step_ = sensorlink::kStepHardware;
    mode_ = Mode::ReadAll;
    readField(sensorlink::outputSetupField(outputNumber_, step_));
}

// Unlike getCurrentValues, no read is started and no busy is posted. editsLive_ is off while the
// controls are cleared and back on afterwards, while the gate is left waiting for values.
void OutputSetupView::clearValues() {
    mode_ = Mode::Idle;  // a sequence under way is abandoned
    editsLive_ = false;
    reading_ = {};
    functionBox_->setCurrentIndex(-1);
    magnetBox_->setCurrentIndex(-1);
    for (QLineEdit* e : edits_) e->clear();
    updateOutputUnitLabels();
    editsLive_ = true;
    applyGate_.valuesPending();
}

void OutputSetupView::showReadStep(int step) {
    // The hardware step enables or disables every control by hardware presence. The configuration
    // step selects the function first and runs onFunctionChange for labels, units and Null, then
    // selects the magnet.
    switch (step) {
        case sensorlink::kStepHardware:
            updateOutputUnitLabels();
            enableAllControls(reading_.hardware.present ? 1 : 0);
            applyGate_.render();
            return;
        case sensorlink::kStepConfiguration:
            selectByData(functionBox_, reading_.function);
            onFunctionChange();
            selectByData(magnetBox_, reading_.magnet);
            return;
        default:
            for (const StepEdit& s : kStepEdits)
                if (s.step == step)
                    edit(s.edit)->setText(QString::fromStdString(reading_.edits[sensorlink::editIndex(s.edit)]));
            return;
    }
}

void OutputSetupView::focusControl(SetupControl c) {
    // Function and Magnet focus their boxes; any other control is looked up as an edit, whose text
    // is then selected so typing replaces it.
    QWidget* target = c == SetupControl::Function ? static_cast<QWidget*>(functionBox_)
                      : c == SetupControl::Magnet  ? static_cast<QWidget*>(magnetBox_)
                                                   : edit(c);
    target->setFocus();
    if (auto* line = dynamic_cast<QLineEdit*>(target)) line->selectAll();
}

bool OutputSetupView::askQuestions(const std::vector<sensorlink::SetupQuestion>& questions) {
    // Questions are asked in order. The first No focuses that question's control and stops; an
    // empty list, or Yes to each, gives true.
    for (const auto& q : questions) {
        if (uikit::messageBox(q.text, platform::kMbYesNo | platform::kMbIconQuestion, mainWindow) != platform::kIdYes) {
            focusControl(q.focusOnNo);
            return false;
        }
    }
    return true;
}

void OutputSetupView::applyChanges() {
    // Refused while any read, write or position read is under way, and while the gate does not yet
    // hold complete values.
    if (mode_ != Mode::Idle || !applyGate_.valuesComplete()) return;
    sensorlink::OutputSetupEntries entries;
    entries.function = selectedData(functionBox_);
    entries.magnet = selectedData(magnetBox_);
    for (int i = 0; i < sensorlink::kSetupEdits; ++i) entries.edits[i] = edits_[i]->text().toStdString();
    const auto checked = sensorlink::checkOutputSetup(outputNumber_, entries, lengthUnit, reading_.calibration(),
                                                      [](int id) { return uikit::loadString(id); });
    // The check returns either a refusal, shown with focus moved to the offending control, or the
    // accepted setup with its questions.
    if (const auto* refusal = std::get_if<sensorlink::SetupRefusal>(&checked)) {
        uikit::messageBox(refusal->text, platform::kMbOk, mainWindow);
        focusControl(refusal->focus);
        return;
    }
    const auto& accepted = std::get<sensorlink::CheckedOutputSetup>(checked);
    if (!askQuestions(accepted.questions)) return;
    postBusy(1);
    mode_ = Mode::WriteAll;
    // The write sequence is built from the accepted entries and from reading_, the values last
    // read.
    startWriteAndStore(sensorlink::outputWriteSequence(outputNumber_, accepted, reading_));
}

void OutputSetupView::getMagnetPosition(int buttonId) {
    if (mode_ != Mode::Idle) return;
    const std::optional<int> magnet = selectedData(magnetBox_);
    // With no magnet selected there is no position field to read, so nothing happens.
    if (!magnet) return;
    postBusy(1);
    const bool forNull = buttonId == kNullPositionButtonId;
    // The target edit is cleared at once. It stays empty if the read fails, since only a success
    // fills it.
    edit(forNull ? SetupControl::Null : SetupControl::Span)->clear();
    positionField_ = *magnet == 1 ? sensorlink::field::kMagnet1Position : sensorlink::field::kMagnet2Position;
    mode_ = forNull ? Mode::NullFromMagnet : Mode::SpanFromMagnet;
    readField(positionField_);
}

void OutputSetupView::finishWithStatus(std::string text, bool reconnect) {
    // mode_ returns to Idle before busy is cleared. Only a failed full read asks for a reconnect.
    mode_ = Mode::Idle;
    postBusy(0);
    statusText = std::move(text);
    if (reconnect) requestReconnect();
}

void OutputSetupView::onRequestComplete(int result) {
    // A result while no request of this view is outstanding belongs to no
    // step (a sequence abandoned when the link went).
    if (mode_ == Mode::Idle) return;
    // statusText is cleared here, so the status is posted below only when this call set one.
    statusText.clear();
    const bool ok = result == 1;
    switch (mode_) {
        case Mode::ReadAll: {
            const uint8_t field = sensorlink::outputSetupField(outputNumber_, step_);
            // A failed step ends the read at that step. The field number goes into the status, and
            // editsLive_ is turned back on so the user can still edit.
            if (!ok) {
                editsLive_ = true;
                finishWithStatus(uikit::formatString(sid::kErrorReadingField, field), true);
                break;
            }
            sensorlink::decodeOutputStep(outputNumber_, step_, getField(field), lengthUnit, reading_);
            showReadStep(step_);
            // step_ is incremented before the comparison. For example, after the last step,
            // kOutputSetupSteps - 1, it equals kOutputSetupSteps, so the read ends and the gate
            // learns the values are read.
            if (++step_ < sensorlink::kOutputSetupSteps) {
                readField(sensorlink::outputSetupField(outputNumber_, step_));
                break;
            }
            editsLive_ = true;
            applyGate_.valuesRead();
            finishWithStatus(uikit::loadString(sid::kCommunicationsComplete), false);
            sequenceSucceeded();
            break;
        }
        case Mode::WriteAll:
            // Only when an outcome comes back does the sequence end. Without one, mode_ stays
            // WriteAll for the next result, and result is then posted unchanged.
            if (const auto outcome = takeWriteAndStoreResult(result)) {
                mode_ = Mode::Idle;
                // A failed Apply keeps the entries and the button for another try.
                if (outcome->ok()) applyGate_.changesWritten();
                // The result posted below becomes the one finishWriteAndStore returns.
                result = finishWriteAndStore(*outcome);
            }
            break;
        case Mode::NullFromMagnet:
        case Mode::SpanFromMagnet: {
            const bool forNull = mode_ == Mode::NullFromMagnet;
            if (!ok) {
                finishWithStatus(uikit::formatString(sid::kErrorReadingField, positionField_), false);
                break;
            }
            finishWithStatus(uikit::loadString(sid::kCommunicationsComplete), false);
            // The field is converted in the current length unit and formatted into the edit the
            // button belongs to.
            const double position = sensorlink::magnetPositionOfField(getField(positionField_), lengthUnit);
            edit(forNull ? SetupControl::Null : SetupControl::Span)
                ->setText(QString::fromStdString(sensorlink::formatEntry(position)));
            break;
        }
        case Mode::Idle: break;
    }
    // The result is posted for every result that reaches the switch, whether a step, a write, a
    // failure or a position.
    postResult(result);
    if (!statusText.empty()) postStatusText();
}

}  // namespace fieldsetup
