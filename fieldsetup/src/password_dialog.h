#pragma once
// The small dialog that asks for an access code: a prompt, an edit that
// shows the characters as typed, OK and Cancel.
#include <string>

#include "uikit/base_dialog.h"

namespace fieldsetup {

class PasswordDialog : public uikit::BaseDialog {
public:
    static constexpr int kPromptId = 1063;
    static constexpr int kCodeId = 1064;

    PasswordDialog(QWidget* owner, int promptId);
    // The text typed, valid after OK.
    const std::string& getText() const { return enteredText_; }

    void setupTranslationMap() override;
    int OnInitDialog() override;
    void ok() override;

private:
    const int promptId_;
    std::string enteredText_;
};

}  // namespace fieldsetup
