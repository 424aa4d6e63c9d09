#pragma once
// The DAC calibration: the hardware type of both outputs and the output each
// DAC gives at its lowest and highest count. The user can drive a DAC to a
// limit to measure it with a meter and type the reading in, and can put an
// output into a neutral state for a manual calibration. What is read,
// checked and written is sensorlink's DAC calibration.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "apply_gate.h"
#include "sensor_view.h"
#include "sensorlink/dac_calibration.h"

namespace fieldsetup {

class DacCalibrationView : public SensorView {
public:
    // Control ids of DLG_DORVA_DACCAL.
    // The view's size in dialog units; the modal dialog that hosts it is
    // laid out around it.
    static constexpr int kWidthInDialogUnits = 366;
    static constexpr int kHeightInDialogUnits = 291;
    static constexpr int kDac1GroupId = 1037;
    static constexpr int kDac1TypeLabelId = 1038;
    static constexpr int kDac1TypeBoxId = 1039;
    static constexpr int kDac1AtMinLabelId = 1040;
    static constexpr int kDac1AtMinEditId = 1041;
    static constexpr int kDac1AtMinUnitId = 1042;
    static constexpr int kDac1MinButtonId = 1043;
    static constexpr int kDac1AtMaxLabelId = 1044;
    static constexpr int kDac1AtMaxEditId = 1045;
    static constexpr int kDac1AtMaxUnitId = 1046;
    static constexpr int kDac1MaxButtonId = 1047;
    static constexpr int kApplyButtonId = 1048;
    static constexpr int kDac2GroupId = 1049;
    static constexpr int kDac2TypeLabelId = 1050;
    static constexpr int kDac2TypeBoxId = 1051;
    static constexpr int kDac2AtMinLabelId = 1052;
    static constexpr int kDac2AtMinEditId = 1053;
    static constexpr int kDac2AtMinUnitId = 1054;
    static constexpr int kDac2MinButtonId = 1055;
    static constexpr int kDac2AtMaxLabelId = 1056;
    static constexpr int kDac2AtMaxEditId = 1057;
    static constexpr int kDac2AtMaxUnitId = 1058;
    static constexpr int kDac2MaxButtonId = 1059;
    static constexpr int kDac1ManualButtonId = 1061;
    static constexpr int kDac2ManualButtonId = 1062;

    // What the outstanding request belongs to.
    enum class Mode { Idle, Read, Write, SetDac, ManualSetup };

    DacCalibrationView(MainFrame* mainWindow, TavrixAnalogSerialDevice* device);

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
    void setDac(int dac, sensorlink::DacLimit limit);
    void setupManualCalibration(int dac);

    Mode mode() const { return mode_; }
    QComboBox* dac1TypeBox() const { return dac1Box_; }
    QComboBox* dac2TypeBox() const { return dac2Box_; }
    // The four points in the order DAC 1 minimum, maximum, DAC 2 minimum, maximum.
    QLineEdit* pointEdit(int index) const { return points_[static_cast<std::size_t>(index)]; }
    QPushButton* applyButton() const { return applyButton_; }

private:
    void onDac1TypeChange();
    // DAC 2's list and the units under DAC 1's type; `dac2Before` is DAC 2's
    // type before the change.
    void showDac1Type(std::optional<int> dac2Before);
    void fillDac1List();
    void showReadStep(int step, int32_t value);
    void focusControl(sensorlink::DacControl control);
    void startWrites(Mode mode, std::vector<sensorlink::FieldWrite> writes);
    void finishWithStatus(std::string text, bool reconnect);
    static std::optional<int> selectedData(const QComboBox* box);

    Mode mode_ = Mode::Idle;
    int step_ = 0;
    // The values of the last read, by step.
    sensorlink::DacCalibrationReading reading_{};

    QComboBox* dac1Box_ = nullptr;
    QComboBox* dac2Box_ = nullptr;
    std::array<QLineEdit*, sensorlink::kCalibrationPoints> points_{};
    QPushButton* applyButton_ = nullptr;
    ApplyGate applyGate_;
};

}  // namespace fieldsetup
