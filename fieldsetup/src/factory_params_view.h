#pragma once
// View 5: the sensor's factory parameters in one list of eight rows, edited
// in place (an edit box or a drop-down list over the clicked "Value" cell),
// and "Apply Changes", which writes the six fields back in order and then
// stores the user parameters in the sensor.
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

#include <cstdint>

#include "apply_gate.h"
#include "sensor_view.h"
#include "sensorlink/factory_params.h"
#include "uikit/in_cell_editor.h"

namespace fieldsetup {

class FactoryParamsView : public SensorView {
public:
    static constexpr int kListId = 1035;
    static constexpr int kApplyButtonId = 1036;
    static constexpr int kItemColumn = 0;
    static constexpr int kValueColumn = 1;
    static constexpr int kUnitColumn = 2;

    FactoryParamsView(MainFrame* mainWindow, TavrixAnalogSerialDevice* device);
    ~FactoryParamsView() override;

    void setupTranslationMap() override;
    void DoDataExchange() override;
    int OnInitDialog() override;
    void translate() override;
    void getCurrentValues() override;
    void onRequestComplete(int result) override;
    void clearValues() override;

    // A click in the list at `position` (in the list's viewport): ends the
    // open edit, then opens the editor of the "Value" cell it hit, if any.
    void listClicked(const QPoint& position);
    // Button 1036. Writes only over values that the last refresh read in
    // full, and none while a cell is blank.
    void applyChanges();

    QTableWidget* list() const { return list_; }
    QPushButton* applyButton() const { return applyButton_; }
    // The open in-place editor (an InCellEditBox or InCellDropDown), or null.
    QWidget* editor() const { return editor_; }
    int editedRow() const { return editedRow_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Mode { Idle, Read, Write };

    void openEditor(int row);
    void endEdit(uikit::EditEnd how);
    void editEnded(uikit::EditEnd how);
    void showValues();

    sensorlink::factory::FactoryParams params_;
    QTableWidget* list_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    ApplyGate applyGate_;
    int step_ = 0;
    Mode mode_ = Mode::Idle;
    int editedRow_ = -1;
    QPointer<QWidget> editor_;
};

}  // namespace fieldsetup
