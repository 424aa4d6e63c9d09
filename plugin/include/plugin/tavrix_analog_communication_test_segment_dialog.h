#pragma once
// The communication segment's configuration view: read or write, the sensor
// field (by name), the host variable, and the two flags.
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include <cstdint>
#include <vector>

#include "uikit/base_dialog.h"
#include "uikit/variable_combo_box.h"

class TavrixAnalogCommunicationTestSegment;

class TavrixAnalogCommunicationTestSegmentDialog : public uikit::BaseDialog {
public:
    static constexpr int kReadId = 1002;
    static constexpr int kWriteId = 1003;
    static constexpr int kFieldListId = 1004;
    static constexpr int kVariableListId = 1005;
    static constexpr int kAbortOnErrorId = 1017;
    static constexpr int kOut2PosAsVelId = 1018;

    // The fields the segment offers, in the order they are added to the
    // (sorted) list.
    static const std::vector<uint8_t>& offeredFields();

    TavrixAnalogCommunicationTestSegmentDialog();

    // `object` is the segment, as the BaseObject the factory made.
    int makeDialog(QWidget* parent, void* object) override;
    int OnInitDialog() override;
    void DoDataExchange() override;
    void getCurrentValues() override;
    void setNewValues() override;

private:
    TavrixAnalogCommunicationTestSegment* segment_ = nullptr;
    QRadioButton* read_ = nullptr;
    QRadioButton* write_ = nullptr;
    QComboBox* fields_ = nullptr;
    uikit::VariableComboBox* variables_ = nullptr;
    QCheckBox* abortOnError_ = nullptr;
    QCheckBox* out2PosAsVel_ = nullptr;
};
