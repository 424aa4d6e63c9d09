#pragma once
// The backup segment's configuration view: the destination folder (shown
// read-only, changed only through "Browse...") and the host text variable
// that holds the serial number.
#include <QPlainTextEdit>
#include <QPushButton>

#include "uikit/base_dialog.h"
#include "uikit/variable_combo_box.h"

class TavrixAnalogBackupSettingsTestSegment;

class TavrixAnalogBackupSettingsTestSegmentDialog : public uikit::BaseDialog {
public:
    static constexpr int kPathId = 1005;
    static constexpr int kBrowseId = 1006;
    static constexpr int kSerialNumberListId = 1007;
    static constexpr const char* kBrowseTitle = "Select Destination";

    TavrixAnalogBackupSettingsTestSegmentDialog();

    // `object` is the segment, as the BaseObject the factory made.
    int makeDialog(QWidget* parent, void* object) override;
    int OnInitDialog() override;
    void DoDataExchange() override;
    void getCurrentValues() override;
    // Controls to segment: the folder shown and the selected variable.
    void setNewValues() override;

private:
    // Asks for a folder starting at the one shown; a choice is shown ending
    // with a separator.
    void browse();

    TavrixAnalogBackupSettingsTestSegment* segment_ = nullptr;
    QPlainTextEdit* path_ = nullptr;
    QPushButton* browse_ = nullptr;
    uikit::VariableComboBox* serialNumbers_ = nullptr;
};
