/*
 * Settings dialog for the backup segment. Its template lays out a read-only path box, a Browse
 * button and a list of serial-number variables. The dialog copies the segment's path and
 * serial-number variable in through getCurrentValues and out through setNewValues. Both do nothing
 * when the object given to makeDialog is not a backup segment, because dynamic_cast then leaves
 * segment_ null.
 */
#include "plugin/tavrix_analog_backup_settings_test_segment_dialog.h"

#include <QLabel>

#include "plugin/tavrix_analog_backup_settings_test_segment.h"
#include "testkit/variable.h"
#include "uikit/browse_for_folder.h"

namespace {

using Dialog = TavrixAnalogBackupSettingsTestSegmentDialog;

class BackupSegmentTemplate : public uikit::DialogTemplate {
public:
    const char* name() const override { return "DLG_TAVRIXANALOG_BACKUP_TS"; }
    QSize sizeInDialogUnits() const override { return {207, 261}; }
    void build(uikit::BaseDialog& d) const override {
        // Id -1 marks a label that DoDataExchange never fetches.
        d.addControl(-1, new QLabel("Path"), {7, 7, 193, 8});
        auto* path = d.addControl(Dialog::kPathId, new QPlainTextEdit, {7, 17, 193, 36});
        path->setReadOnly(true);
        d.addControl(Dialog::kBrowseId, new QPushButton("Browse..."), {150, 57, 50, 14});
        d.addControl(-1, new QLabel("Serial Number"), {7, 78, 193, 8});
        d.addControl(Dialog::kSerialNumberListId, new uikit::VariableComboBox, {7, 88, 193, 14});
    }
};

const BackupSegmentTemplate backupSegmentTemplate;

}  // namespace

Dialog::TavrixAnalogBackupSettingsTestSegmentDialog() : uikit::BaseDialog(&backupSegmentTemplate) {}

int Dialog::makeDialog(QWidget* parent, void* object) {
    segment_ = dynamic_cast<TavrixAnalogBackupSettingsTestSegment*>(static_cast<BaseObject*>(object));
    return uikit::BaseDialog::makeDialog(parent, object);
}

void Dialog::DoDataExchange() {
    getControl(path_, kPathId);
    getControl(browse_, kBrowseId);
    getControl(serialNumbers_, kSerialNumberListId);
}

int Dialog::OnInitDialog() {
    uikit::BaseDialog::OnInitDialog();
    // Method variables come first, then system variables are appended; both are restricted to
    // text-unit variables, whose string value names the backup file.
    serialNumbers_->fill(kVariableKindMethod, 0, kUnitClassText);
    serialNumbers_->concatFill(kVariableKindSystem, 0, kUnitClassText);
    connect(browse_, &QPushButton::clicked, this, [this] { browse(); });
    return 1;
}

void Dialog::browse() {
    std::string folder;
    uikit::BrowseForFolder chooser(window(), path_->toPlainText().toStdString(), folder, kBrowseTitle);
    if (chooser.execute() != 1) return;
    // The segment appends the serial number straight to the path, so the folder must end in '/'.
    // For example, "/backups" becomes "/backups/", and an empty choice becomes "/".
    if (folder.empty() || folder.back() != '/') folder += '/';
    path_->setPlainText(QString::fromStdString(folder));
}

void Dialog::getCurrentValues() {
    if (segment_ == nullptr) return;
    path_->setPlainText(QString::fromStdString(segment_->path()));
    serialNumbers_->selectByInternalName(segment_->serialNumberVariable());
}

void Dialog::setNewValues() {
    if (segment_ == nullptr) return;
    segment_->setPath(path_->toPlainText().toStdString());
    segment_->setSerialNumberVariable(serialNumbers_->getSelectedInternalName());
}
