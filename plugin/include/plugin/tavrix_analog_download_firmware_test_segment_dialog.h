#pragma once
// The firmware segment's configuration view: the power supply that cycles
// the sensor into its bootloader, chosen among the host's power-supply
// devices and kept as its class name.
#include <QComboBox>

#include "uikit/base_dialog.h"

class TavrixAnalogDownloadFirmwareTestSegment;

class TavrixAnalogDownloadFirmwareTestSegmentDialog : public uikit::BaseDialog {
public:
    static constexpr int kPowerSupplyListId = 1018;

    TavrixAnalogDownloadFirmwareTestSegmentDialog();

    // `object` is the segment, as the BaseObject the factory made.
    int makeDialog(QWidget* parent, void* object) override;
    int OnInitDialog() override;
    void DoDataExchange() override;
    // Segment to controls: the only supply, or else the first of the
    // configured class.
    void getCurrentValues() override;
    // Controls to segment: the selected supply's class name, when one is selected.
    void setNewValues() override;

private:
    TavrixAnalogDownloadFirmwareTestSegment* segment_ = nullptr;
    QComboBox* powerSupplies_ = nullptr;
};
