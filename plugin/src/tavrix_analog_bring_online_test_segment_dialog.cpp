/*
 * Settings dialog for the bring-online segment: a power supply drop-down filled with the host's
 * supplies, and an Abort On Error check box. getCurrentValues copies these from the segment and
 * setNewValues copies them back. The supply is stored as a class name, so the list shows whichever
 * device of that class the host has.
 */
#include "plugin/tavrix_analog_bring_online_test_segment_dialog.h"

#include <QLabel>

#include "plugin/tavrix_analog_bring_online_test_segment.h"
#include "power_supply_combo.h"

namespace {

using Dialog = TavrixAnalogBringOnlineTestSegmentDialog;

class OnlineSegmentTemplate : public uikit::DialogTemplate {
public:
    const char* name() const override { return "DLG_TAVRIXANALOG_ONLINE_TS"; }
    QSize sizeInDialogUnits() const override { return {196, 255}; }
    void build(uikit::BaseDialog& d) const override {
        d.addControl(-1, new QLabel("Power Supply"), {7, 7, 182, 8});
        d.addControl(Dialog::kPowerSupplyListId, new QComboBox, {7, 17, 182, 14});
        d.addControl(Dialog::kAbortOnErrorId, new QCheckBox("Abort On Error"), {7, 38, 182, 10});
    }
};

const OnlineSegmentTemplate onlineSegmentTemplate;

}  // namespace

Dialog::TavrixAnalogBringOnlineTestSegmentDialog() : uikit::BaseDialog(&onlineSegmentTemplate) {}

int Dialog::makeDialog(QWidget* parent, void* object) {
    segment_ = dynamic_cast<TavrixAnalogBringOnlineTestSegment*>(static_cast<BaseObject*>(object));
    return uikit::BaseDialog::makeDialog(parent, object);
}

void Dialog::DoDataExchange() {
    getControl(powerSupplies_, kPowerSupplyListId);
    getControl(abortOnError_, kAbortOnErrorId);
}

int Dialog::OnInitDialog() {
    uikit::BaseDialog::OnInitDialog();
    plugin::fillPowerSupplies(*powerSupplies_);
    return 1;
}

void Dialog::getCurrentValues() {
    if (segment_ == nullptr) return;
    // An empty list skips selection. When the list has entries, a stored class that matches none
    // of them leaves it unselected.
    if (powerSupplies_->count() > 0) plugin::selectPowerSupply(*powerSupplies_, segment_->powerSupplyClass());
    // With a single supply there is nothing to choose.
    if (powerSupplies_->count() == 1) powerSupplies_->setEnabled(false);
    abortOnError_->setChecked(segment_->abortOnError() != 0);
}

void Dialog::setNewValues() {
    if (segment_ == nullptr) return;
    // With nothing selected, the segment keeps its stored class rather than having it cleared to
    // an empty string.
    if (powerSupplies_->currentIndex() >= 0)
        segment_->setPowerSupplyClass(plugin::selectedPowerSupplyClass(*powerSupplies_));
    // Stored as 1 or 0, matching the segment's test of abortOnError_ == 1.
    segment_->setAbortOnError(abortOnError_->isChecked() ? 1 : 0);
}
