#include "plugin/tavrix_analog_bring_online_test_segment_dialog.h"

#include <QLabel>

#include <memory>

#include "devkit/base_device.h"
#include "plugin/tavrix_analog_bring_online_test_segment.h"
#include "sorted_combo_box.h"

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

BaseDevice* deviceOf(const QComboBox& list, int index) {
    return static_cast<BaseDevice*>(list.itemData(index).value<void*>());
}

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
    const std::unique_ptr<ObjectArray> supplies(TavrixAnalogBringOnlineTestSegment::findPowerSupplies());
    for (BaseObject* object : supplies->items()) {
        auto* device = static_cast<BaseDevice*>(object);
        plugin::addSortedItem(*powerSupplies_, QString::fromStdString(device->getDisplayName()),
                              QVariant::fromValue(static_cast<void*>(device)));
    }
    return 1;
}

void Dialog::getCurrentValues() {
    if (segment_ == nullptr) return;
    if (powerSupplies_->count() == 1) {
        powerSupplies_->setCurrentIndex(0);
        powerSupplies_->setEnabled(false);
    } else if (powerSupplies_->count() > 1) {
        int selected = -1;
        for (int i = 0; i < powerSupplies_->count() && selected < 0; ++i)
            if (deviceOf(*powerSupplies_, i)->runtimeClassName() == segment_->powerSupplyClass()) selected = i;
        powerSupplies_->setCurrentIndex(selected);
    }
    abortOnError_->setChecked(segment_->abortOnError() != 0);
}

void Dialog::setNewValues() {
    if (segment_ == nullptr) return;
    const int selected = powerSupplies_->currentIndex();
    if (selected >= 0) segment_->setPowerSupplyClass(deviceOf(*powerSupplies_, selected)->runtimeClassName());
    segment_->setAbortOnError(abortOnError_->isChecked() ? 1 : 0);
}
