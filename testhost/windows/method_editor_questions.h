#pragma once
// The method window's own questions, asked through the modal-question seam
// (uikit/modal_questions.h) so that tests answer them from a script.
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

namespace host {

// A question with buttons of the caller's: the index of the button clicked,
// -1 when the box closed without one; `escape` is the index Escape clicks.
// The caption is the application's display name.
int askWithButtons(QWidget* owner, const std::string& text, const std::vector<QString>& buttons, int escape);

// A variable's name and value, the value as the method file writes it
// (1500, "V12", Function(a, b)); false when the user cancelled. With
// `nameFixed` only the value can change.
bool askVariable(QWidget* owner, std::string& name, std::string& value, bool nameFixed);

}  // namespace host
