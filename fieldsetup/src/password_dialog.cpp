/*
 * Builds the access-code dialog from a fixed template of four controls, loads its prompt text by
 * resource id when it opens, and keeps the typed code once OK is pressed, before the base dialog
 * closes.
 */
#include "password_dialog.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "language/string_ids.h"
#include "uikit/string_resources.h"

namespace fieldsetup {
namespace text = language::text;

namespace {

// Dialog resource 122.
class PasswordTemplate : public uikit::DialogTemplate {
public:
    const char* name() const override { return "122"; }
    QSize sizeInDialogUnits() const override { return {186, 78}; }
    void build(uikit::BaseDialog& d) const override {
        auto* prompt = new QPlainTextEdit;
        prompt->setReadOnly(true);
        d.addControl(PasswordDialog::kPromptId, prompt, {7, 7, 172, 28});
        d.addControl(PasswordDialog::kCodeId, new QLineEdit, {7, 40, 172, 12});
        auto* ok = new QPushButton;
        // OK is the default button, so Enter in the code edit confirms the dialog.
        ok->setDefault(true);
        d.addControl(uikit::kIdOkButton, ok, {75, 57, 50, 14});
        d.addControl(uikit::kIdCancelButton, new QPushButton, {129, 57, 50, 14});
    }
};

const PasswordTemplate passwordTemplate;

}  // namespace

PasswordDialog::PasswordDialog(QWidget* owner, int promptId)
    : uikit::BaseDialog(&passwordTemplate, owner), promptId_(promptId) {
    setCaptionId(text::kPasswordPrompt);
}

// The opening empties the map and fills it anew through this hook, so the
// buttons' texts are named here, not at construction.
void PasswordDialog::setupTranslationMap() {
    addToTranslationMap(uikit::kIdOkButton, text::kOk);
    addToTranslationMap(uikit::kIdCancelButton, text::kCancel);
}

int PasswordDialog::OnInitDialog() {
    uikit::BaseDialog::OnInitDialog();
    QPlainTextEdit* prompt = nullptr;
    // Each control is used only when getControl finds it, so a missing prompt or edit skips just
    // its own step.
    if (getControl(prompt, kPromptId)) prompt->setPlainText(uikit::loadQString(promptId_));
    QLineEdit* code = nullptr;
    if (getControl(code, kCodeId)) {
        code->setFocus();
        // Selecting all lets the first keystroke replace any text the edit already holds.
        code->selectAll();
    }
    translate();
    return 0;  // the focus stays where it was put
}

void PasswordDialog::ok() {
    QLineEdit* code = nullptr;
    // The text is copied before the base ok runs, so getText still holds it after the dialog has
    // closed.
    if (getControl(code, kCodeId)) enteredText_ = code->text().toStdString();
    uikit::BaseDialog::ok();
}

}  // namespace fieldsetup
