#include "plugin/tavrix_analog_download_firmware_test_segment_dialog.h"

#include <QLabel>

#include <memory>

#include "devkit/base_device.h"
#include "plugin/tavrix_analog_download_firmware_test_segment.h"
#include "sorted_combo_box.h"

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

BaseDevice* deviceOf(const QComboBox& list, int index) {
    return static_cast<BaseDevice*>(list.itemData(index).value<void*>());
}

}  // namespace

Dialog::TavrixAnalogDownloadFirmwareTestSegmentDialog() : uikit::BaseDialog(&downloadFirmwareSegmentTemplate) {}

int Dialog::makeDialog(QWidget* parent, void* object) {
    segment_ = dynamic_cast<TavrixAnalogDownloadFirmwareTestSegment*>(static_cast<BaseObject*>(object));
    return uikit::BaseDialog::makeDialog(parent, object);
}

void Dialog::DoDataExchange() { getControl(powerSupplies_, kPowerSupplyListId); }

int Dialog::OnInitDialog() {
    uikit::BaseDialog::OnInitDialog();
    const std::unique_ptr<ObjectArray> supplies(TavrixAnalogDownloadFirmwareTestSegment::findPowerSupplies());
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
        return;
    }
    int selected = -1;
    for (int i = 0; i < powerSupplies_->count() && selected < 0; ++i)
        if (deviceOf(*powerSupplies_, i)->runtimeClassName() == segment_->powerSupplyClass()) selected = i;
    powerSupplies_->setCurrentIndex(selected);
}

void Dialog::setNewValues() {
    if (segment_ == nullptr) return;
    const int selected = powerSupplies_->currentIndex();
    if (selected >= 0) segment_->setPowerSupplyClass(deviceOf(*powerSupplies_, selected)->runtimeClassName());
}
