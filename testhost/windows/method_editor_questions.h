#pragma once
// The method window's own questions, asked through the modal-question seam
// (uikit/modal_questions.h) so that tests answer them from a script.
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

#include "method_file_update.h"

namespace host {

// A question with buttons of the caller's: the index of the button clicked,
// -1 when the box closed without one; `escape` is the index Escape clicks.
// The caption is the application's display name.
int askWithButtons(QWidget* owner, const std::string& text, const std::vector<QString>& buttons, int escape);

// A variable's name and value, the value as the method file writes it
// (1500, "V12", Function(a, b)); false when the user cancelled. With
// `nameFixed` only the value can change.
bool askVariable(QWidget* owner, std::string& name, std::string& value, bool nameFixed);

// The name of a new method, for the method file at `path`; false when the
// user cancelled. OK takes a name only when it is not blank.
bool askMethodName(QWidget* owner, const std::string& path, std::string& name);

// A device's name and settings as the method file writes them.
struct DeviceQuestion {
    std::string title;
    std::string name;
    bool nameFixed = false;  // a device in the method keeps its section's name
    KeyValues settings;      // in the order shown
    // The key whose value is a serial port, chosen from the machine's ports
    // as the field setup program lists them (uikit::SerialPortComboBox);
    // empty: every value is typed.
    std::string portKey;
};

// Asks for a device's name and settings; false when the user cancelled. A
// port written as a device path stays offered as it is written; a COM name
// not in the port table is offered marked "(not present)". With no port to
// offer, OK stays disabled and the dialog says why.
bool askDeviceSettings(QWidget* owner, DeviceQuestion& question);

}  // namespace host
