/*
 * Builds the version dialog from a fixed template of three controls placed in dialog units: an
 * icon label, a read-only frameless line edit and a default OK button. OnInitDialog runs the base
 * setup, sets the icon and then calls translate, which refills the line edit from the version
 * string resource and the three version constants.
 */
#include "version_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "bitmaps.h"
#include "language/string_ids.h"
#include "uikit/string_resources.h"

namespace fieldsetup {
namespace text = language::text;

namespace {

// Dialog resource 117.
class VersionTemplate : public uikit::DialogTemplate {
public:
    const char* name() const override { return "117"; }
    QSize sizeInDialogUnits() const override { return {235, 55}; }
    void build(uikit::BaseDialog& d) const override {
        d.addControl(VersionDialog::kIconId, new QLabel, {11, 10, 21, 20});
        auto* text = new QLineEdit;
        text->setReadOnly(true);
        text->setFrame(false);
        d.addControl(VersionDialog::kTextId, text, {40, 14, 188, 12});
        auto* ok = new QPushButton("OK");
        ok->setDefault(true);
        d.addControl(uikit::kIdOkButton, ok, {178, 34, 50, 14});
    }
};

// One template is shared by every VersionDialog, which keeps a pointer to it; static storage keeps
// it alive for as long as any dialog may use it.
const VersionTemplate versionTemplate;

}  // namespace

VersionDialog::VersionDialog(QWidget* owner) : uikit::BaseDialog(&versionTemplate, owner) { setCaptionId(text::kProgramName); }

int VersionDialog::OnInitDialog() {
    uikit::BaseDialog::OnInitDialog();
    QLabel* icon = nullptr;
    if (getControl(icon, kIconId)) icon->setPixmap(programIcon().pixmap(32, 32));
    translate();
    return 1;
}

void VersionDialog::translate() {
    uikit::BaseDialog::translate();
    QLineEdit* text = nullptr;
    if (getControl(text, kTextId)) text->setText(QString::fromStdString(uikit::formatString(text::kProgramVersion, kMajor, kMinor, kBuild)));
}

}  // namespace fieldsetup
