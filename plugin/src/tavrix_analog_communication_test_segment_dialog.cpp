/*
 * Builds and drives the editing dialog for a communication test segment. An anonymous template
 * lays out the controls in dialog units, and DoDataExchange binds them by id to member pointers.
 * OnInitDialog fills the field and variable lists. getCurrentValues copies the segment's settings
 * into the controls and setNewValues copies them back. The segment pointer comes from makeDialog,
 * and both copy methods do nothing while it is null.
 */
#include "plugin/tavrix_analog_communication_test_segment_dialog.h"

#include <QGroupBox>
#include <QLabel>

#include "plugin/tavrix_analog_communication_test_segment.h"
#include "sensorlink/field_catalogue.h"
#include "sorted_combo_box.h"
#include "testkit/variable.h"

namespace {

using Dialog = TavrixAnalogCommunicationTestSegmentDialog;

class CommSegmentTemplate : public uikit::DialogTemplate {
public:
    const char* name() const override { return "DLG_TAVRIXANALOG_COMM_TS"; }
    QSize sizeInDialogUnits() const override { return {209, 258}; }
    void build(uikit::BaseDialog& d) const override {
        d.addControl(-1, new QGroupBox("Mode"), {7, 7, 195, 40});
        d.addControl(Dialog::kReadId, new QRadioButton("Read"), {15, 19, 80, 10});
        d.addControl(Dialog::kWriteId, new QRadioButton("Write"), {15, 31, 80, 10});
        d.addControl(-1, new QLabel("Data Field"), {7, 55, 195, 8});
        d.addControl(Dialog::kFieldListId, new QComboBox, {7, 65, 195, 14});
        d.addControl(-1, new QLabel("Variable"), {7, 86, 195, 8});
        d.addControl(Dialog::kVariableListId, new uikit::VariableComboBox, {7, 96, 195, 14});
        d.addControl(Dialog::kAbortOnErrorId, new QCheckBox("Abort OnError"), {7, 118, 195, 10});
        d.addControl(Dialog::kOut2PosAsVelId, new QCheckBox("Treat Output 2 Positions As Velocity"), {7, 132, 195, 10});
    }
};

// A single template instance serves every dialog: the constructor keeps only its address, so it
// has to outlive them all.
const CommSegmentTemplate commSegmentTemplate;

}  // namespace

const std::vector<uint8_t>& Dialog::offeredFields() {
    namespace field = sensorlink::field;
    // The list is built once, on the first call, and every later call returns the same vector. It
    // holds the output-1 range, then that range shifted by kOutput2Offset for output 2, then the
    // serial-number-to-offset range, then three single fields.
    static const std::vector<uint8_t> fields = [] {
        std::vector<uint8_t> f;
        for (uint8_t n = field::kStartPos; n <= field::kErrorOutputGlobal; ++n) f.push_back(n);
        for (uint8_t n = field::kStartPos + field::kOutput2Offset; n <= field::kErrorOutputGlobal + field::kOutput2Offset; ++n)
            f.push_back(n);
        for (uint8_t n = field::kSerialNumber; n <= field::kOffset; ++n) f.push_back(n);
        f.push_back(field::kFirmwareVersion);
        f.push_back(field::kSaveUserSpace);
        f.push_back(field::kSaveFactorySpace);
        return f;
    }();
    return fields;
}

Dialog::TavrixAnalogCommunicationTestSegmentDialog() : uikit::BaseDialog(&commSegmentTemplate) {}

int Dialog::makeDialog(QWidget* parent, void* object) {
    // If the object is not this segment type, the cast yields null, and the copy methods then
    // leave everything untouched.
    segment_ = dynamic_cast<TavrixAnalogCommunicationTestSegment*>(static_cast<BaseObject*>(object));
    return uikit::BaseDialog::makeDialog(parent, object);
}

void Dialog::DoDataExchange() {
    getControl(read_, kReadId);
    getControl(write_, kWriteId);
    getControl(fields_, kFieldListId);
    getControl(variables_, kVariableListId);
    getControl(abortOnError_, kAbortOnErrorId);
    getControl(out2PosAsVel_, kOut2PosAsVelId);
}

int Dialog::OnInitDialog() {
    uikit::BaseDialog::OnInitDialog();
    for (uint8_t number : offeredFields())
        plugin::addSortedItem(*fields_, QString::fromUtf8(sensorlink::findField(number)->name), int(number));
    variables_->fill(kVariableKindMethod, 0, -1);
    variables_->concatFill(kVariableKindSystem, 0, -1);
    return 1;
}

void Dialog::getCurrentValues() {
    if (segment_ == nullptr) return;
    const bool writing = segment_->mode() == TavrixAnalogCommunicationTestSegment::kModeWrite;
    write_->setChecked(writing);
    read_->setChecked(!writing);
    // When the segment's field is not offered, findData returns -1 and no item is selected.
    fields_->setCurrentIndex(fields_->findData(segment_->fieldNumber()));
    variables_->selectByInternalName(segment_->variableName());
    abortOnError_->setChecked(segment_->abortOnError() != 0);
    out2PosAsVel_->setChecked(segment_->out2PosAsVel() != 0);
}

void Dialog::setNewValues() {
    if (segment_ == nullptr) return;
    // Any mode other than write is stored as 0, which the Read button stands for.
    segment_->setMode(write_->isChecked() ? TavrixAnalogCommunicationTestSegment::kModeWrite : 0);
    // With no item selected, the segment keeps the field number it had.
    if (fields_->currentIndex() >= 0) segment_->setFieldNumber(fields_->currentData().toInt());
    segment_->setVariableName(variables_->getSelectedInternalName());
    segment_->setAbortOnError(abortOnError_->isChecked() ? 1 : 0);
    segment_->setOut2PosAsVel(out2PosAsVel_->isChecked() ? 1 : 0);
}
