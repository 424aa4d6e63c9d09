#pragma once
// Views 1 and 2: the setup of analog output 1 or 2. Reads the output's twelve
// fields into the dialog, lets the user choose function and magnet and enter
// setpoints and output levels, checks them on "Apply Changes" and writes them
// back, ending with the store of the user parameters. What is read, checked
// and written, and how values convert, is sensorlink's output setup, which
// the command-line tool runs too.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <array>
#include <cstdint>
#include <vector>

#include "apply_gate.h"
#include "sensor_view.h"
#include "sensorlink/output_setup.h"

namespace fieldsetup {

class OutputSetupView : public SensorView {
public:
    // Control ids of DLG_DORVA_OUTPUTSETUP.
    static constexpr int kFunctionLabelId = 1004;
    static constexpr int kFunctionBoxId = 1005;
    static constexpr int kMagnetLabelId = 1006;
    static constexpr int kMagnetBoxId = 1007;
    static constexpr int kScalingGroupId = 1008;
    static constexpr int kNullLabelId = 1009;
    static constexpr int kNullEditId = 1010;
    static constexpr int kNullUnitId = 1011;
    static constexpr int kNullPositionButtonId = 1012;
    static constexpr int kSpanLabelId = 1014;
    static constexpr int kSpanEditId = 1015;
    static constexpr int kSpanUnitId = 1016;
    static constexpr int kSpanPositionButtonId = 1017;
    static constexpr int kErrorGroupId = 1019;
    static constexpr int kErrorHighLabelId = 1020;
    static constexpr int kErrorHighEditId = 1021;
    static constexpr int kErrorHighUnitId = 1022;
    static constexpr int kErrorLowLabelId = 1023;
    static constexpr int kErrorLowEditId = 1024;
    static constexpr int kErrorLowUnitId = 1025;
    static constexpr int kOtherErrorLabelId = 1026;
    static constexpr int kOtherErrorEditId = 1027;
    static constexpr int kOtherErrorUnitId = 1028;
    static constexpr int kApplyButtonId = 1029;
    static constexpr int kOutputAtNullLabelId = 1030;
    static constexpr int kOutputAtNullEditId = 1031;
    static constexpr int kOutputAtNullUnitId = 1032;
    static constexpr int kOutputAtSpanLabelId = 1033;
    static constexpr int kOutputAtSpanEditId = 1034;
    static constexpr int kOutputAtSpanUnitId = 1035;

    // What the outstanding request belongs to.
    enum class Mode { Idle, ReadAll, WriteAll, NullFromMagnet, SpanFromMagnet };

    OutputSetupView(MainFrame* mainWindow, TavrixAnalogSerialDevice* device, int outputNumber);

    void setupTranslationMap() override;
    void DoDataExchange() override;
    int OnInitDialog() override;
    void translate() override;
    void getCurrentValues() override;
    void onRequestComplete(int result) override;
    void clearValues() override;

    // The user's actions, as the controls' notifications run them. Apply
    // writes only over values that the last refresh read in full.
    void applyChanges();
    void getMagnetPosition(int buttonId);

    int outputNumber() const { return outputNumber_; }
    Mode mode() const { return mode_; }
    sensorlink::OutputKind outputKind() const { return reading_.hardware.kind; }
    QComboBox* functionBox() const { return functionBox_; }
    QComboBox* magnetBox() const { return magnetBox_; }
    QLineEdit* edit(sensorlink::SetupControl control) const;
    QPushButton* applyButton() const { return applyButton_; }

private:
    void fillLists();
    void selectByData(QComboBox* box, std::optional<int> data);
    std::optional<int> selectedData(const QComboBox* box) const;
    void onFunctionChange();
    void onSpanChange();
    void enableApplyIfLive();
    void updateOutputUnitLabels();
    void updateSetpointUnitLabels();
    void clearFunctionLabels();
    void showReadStep(int step);
    void focusControl(sensorlink::SetupControl control);
    bool askQuestions(const std::vector<sensorlink::SetupQuestion>& questions);
    void finishWithStatus(std::string text, bool reconnect);

    const int outputNumber_;
    Mode mode_ = Mode::Idle;
    int step_ = 0;
    // Controls filled by the view itself (a read) do not count as user edits.
    bool editsLive_ = true;
    sensorlink::OutputSetupReading reading_;
    uint8_t positionField_ = 0;

    QComboBox* functionBox_ = nullptr;
    QComboBox* magnetBox_ = nullptr;
    std::array<QLineEdit*, sensorlink::kSetupEdits> edits_{};  // by sensorlink::editIndex
    QPushButton* nullPositionButton_ = nullptr;
    QPushButton* spanPositionButton_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    ApplyGate applyGate_;
};

}  // namespace fieldsetup
