#pragma once
// The bring-online segment's configuration view: the power supply (chosen
// among the host's power-supply devices, kept as its class name) and the
// abort-on-error flag.
#include <QCheckBox>
#include <QComboBox>

#include "uikit/base_dialog.h"

class TavrixAnalogBringOnlineTestSegment;

class TavrixAnalogBringOnlineTestSegmentDialog : public uikit::BaseDialog {
public:
    static constexpr int kPowerSupplyListId = 1000;
    static constexpr int kAbortOnErrorId = 1001;

    TavrixAnalogBringOnlineTestSegmentDialog();

    // `object` is the segment, as the BaseObject the factory made.
    int makeDialog(QWidget* parent, void* object) override;
    int OnInitDialog() override;
    void DoDataExchange() override;
    // Segment to controls: with one supply it is chosen and the list locked;
    // with several, the first of the configured class is selected.
    void getCurrentValues() override;
    // Controls to segment: the selected supply's class name and the flag.
    void setNewValues() override;

private:
    TavrixAnalogBringOnlineTestSegment* segment_ = nullptr;
    QComboBox* powerSupplies_ = nullptr;
    QCheckBox* abortOnError_ = nullptr;
};
