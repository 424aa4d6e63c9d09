/*
 * Gives a test segment one setting, its power supply class, through a combo box. The template
 * places a label and the combo. makeDialog keeps the segment before the base dialog is built, and
 * OnInitDialog fills the combo. getCurrentValues selects the segment's class in the combo, and
 * setNewValues writes the chosen class back. Both do nothing when the object was not a download
 * firmware segment.
 */
#include "plugin/tavrix_analog_download_firmware_test_segment_dialog.h"

#include <QLabel>

#include "plugin/tavrix_analog_download_firmware_test_segment.h"
#include "power_supply_combo.h"

namespace {

using Dialog = TavrixAnalogDownloadFirmwareTestSegmentDialog;

class DownloadFirmwareSegmentTemplate : public uikit::DialogTemplate {
public:
    const char* name() const override { return "DLG_TAVRIXANALOG_DOWNLOADFIRMWARE_TS"; }
    QSize sizeInDialogUnits() const override { return {219, 281}; }
    void build(uikit::BaseDialog& d) const override {
        d.addControl(-1, new QLabel("Power Supply"), {7, 7, 205, 8});
        d.addControl(Dialog::kPowerSupplyListId, new QComboBox, {7, 17, 205, 14});
    }
};

const DownloadFirmwareSegmentTemplate downloadFirmwareSegmentTemplate;

}  // namespace

Dialog::TavrixAnalogDownloadFirmwareTestSegmentDialog() : uikit::BaseDialog(&downloadFirmwareSegmentTemplate) {}

int Dialog::makeDialog(QWidget* parent, void* object) {
    // The cast yields null for any other object type, and the guards in getCurrentValues and
    // setNewValues depend on that null.
    segment_ = dynamic_cast<TavrixAnalogDownloadFirmwareTestSegment*>(static_cast<BaseObject*>(object));
    return uikit::BaseDialog::makeDialog(parent, object);
}

void Dialog::DoDataExchange() { getControl(powerSupplies_, kPowerSupplyListId); }

int Dialog::OnInitDialog() {
    uikit::BaseDialog::OnInitDialog();
    plugin::fillPowerSupplies(*powerSupplies_);
    return 1;
}

void Dialog::getCurrentValues() {
    if (segment_ == nullptr) return;
    plugin::selectPowerSupply(*powerSupplies_, segment_->powerSupplyClass());
}

void Dialog::setNewValues() {
    if (segment_ == nullptr) return;
    // An index of -1 means nothing is selected, so the segment keeps its earlier class instead of
    // taking an empty one.
    if (powerSupplies_->currentIndex() >= 0)
        segment_->setPowerSupplyClass(plugin::selectedPowerSupplyClass(*powerSupplies_));
}
