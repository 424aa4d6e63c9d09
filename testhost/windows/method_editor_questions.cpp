/*
 * Modal Qt dialogs for the method editor. Each builds its widgets in a local dialog, runs it
 * through uikit::runModalDialog, and writes the answers back into the caller's references only
 * when the dialog is accepted; otherwise it returns false and the caller changes nothing. The
 * device dialog shows a serial port list instead of a line edit for the question's port key and
 * turns the chosen port back into a COMn value. Widgets created with new belong to the dialog
 * through its layout and are destroyed with it.
 */
#include "method_editor_questions.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

#include "platform/port_table.h"
#include "uikit/modal_questions.h"
#include "uikit/serial_port_combo_box.h"
#include "uikit/string_resources.h"

namespace host {

// Returns the index of the clicked button, or -1 when the box closes on none of them. buttons must
// not be empty, since the first one is the default, and escape must be a valid index into it.
int askWithButtons(QWidget* owner, const std::string& text, const std::vector<QString>& buttons, int escape) {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(uikit::appDisplayName()),
                    QString::fromStdString(text), QMessageBox::NoButton, owner);
    std::vector<QAbstractButton*> added;
    for (const QString& label : buttons) added.push_back(box.addButton(label, QMessageBox::ActionRole));
    box.setDefaultButton(qobject_cast<QPushButton*>(added.front()));
    box.setEscapeButton(added[static_cast<std::size_t>(escape)]);
    uikit::runModalDialog(box);
    const auto clicked = std::find(added.begin(), added.end(), box.clickedButton());
    return clicked == added.end() ? -1 : static_cast<int>(clicked - added.begin());
}

bool askVariable(QWidget* owner, std::string& name, std::string& value, bool nameFixed) {
    QDialog dialog(owner);
    dialog.setWindowTitle(nameFixed ? "Edit Variable" : "Add Variable");
    auto* form = new QFormLayout(&dialog);
    auto* nameEdit = new QLineEdit(QString::fromStdString(name));
    nameEdit->setObjectName("variableName");
    // With nameFixed the name is shown but cannot be changed.
    nameEdit->setReadOnly(nameFixed);
    auto* valueEdit = new QLineEdit(QString::fromStdString(value));
    valueEdit->setObjectName("variableValue");
    valueEdit->setMinimumWidth(320);
    form->addRow("Name:", nameEdit);
    form->addRow("Value:", valueEdit);
    form->addRow(new QLabel("A number (1500), a text between double quotes (\"V12\"),\nor a formula (Function(a, b))."));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (uikit::runModalDialog(dialog) != QDialog::Accepted) return false;
    // Both answers are trimmed; an empty name comes back as it is, and the caller must refuse it.
    name = nameEdit->text().trimmed().toStdString();
    value = valueEdit->text().trimmed().toStdString();
    return true;
}

bool askMethodName(QWidget* owner, const std::string& path, std::string& name) {
    QDialog dialog(owner);
    dialog.setWindowTitle("New Method");
    auto* form = new QFormLayout(&dialog);
    form->addRow(new QLabel(QString::fromStdString(path + " holds no method yet: a new one is made.")));
    auto* nameEdit = new QLineEdit(QString::fromStdString(name));
    nameEdit->setObjectName("methodName");
    nameEdit->setMinimumWidth(320);
    form->addRow("Method name:", nameEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // OK is enabled only while the name has something besides blanks; the check runs once at the
    // start for the name passed in.
    const auto check = [nameEdit, ok] { ok->setEnabled(!nameEdit->text().trimmed().isEmpty()); };
    QObject::connect(nameEdit, &QLineEdit::textChanged, &dialog, check);
    check();
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (uikit::runModalDialog(dialog) != QDialog::Accepted) return false;
    const QString typed = nameEdit->text().trimmed();
    // A script may accept the dialog however its buttons stand.
    if (typed.isEmpty()) return false;
    name = typed.toStdString();
    return true;
}

bool askDeviceSettings(QWidget* owner, DeviceQuestion& question) {
    QDialog dialog(owner);
    dialog.setWindowTitle(QString::fromStdString(question.title));
    auto* form = new QFormLayout(&dialog);
    auto* nameEdit = new QLineEdit(QString::fromStdString(question.name));
    nameEdit->setObjectName("deviceName");
    // A fixed name shows greyed, so that it does not look editable.
    nameEdit->setEnabled(!question.nameFixed);
    nameEdit->setMinimumWidth(360);
    form->addRow("Name:", nameEdit);

    // A port written as a device path keeps an item of its own, with no COM number.
    constexpr int kWrittenPath = -1;
    uikit::SerialPortComboBox* ports = nullptr;
    std::vector<QLineEdit*> edits;
    for (const auto& [key, value] : question.settings) {
        const QString label = QString::fromStdString(key + ":");
        if (key == question.portKey) {
            ports = new uikit::SerialPortComboBox;
            ports->setObjectName(QString::fromStdString(key));
            ports->init();
            // A COMn value selects port n, so COM3 selects 3. Any other non-empty value is put
            // first as an item whose data is kWrittenPath, and an empty value leaves the combo
            // box's own choice.
            if (const auto com = platform::parseComName(value)) {
                ports->selectPort(static_cast<int>(*com));
            } else if (!value.empty()) {
                ports->insertItem(0, QString::fromStdString(value), kWrittenPath);
                ports->setCurrentIndex(0);
            }
            form->addRow(label, ports);
            // edits runs parallel to settings, with a null entry at the port's place.
            edits.push_back(nullptr);
        } else {
            auto* edit = new QLineEdit(QString::fromStdString(value));
            edit->setObjectName(QString::fromStdString(key));
            form->addRow(label, edit);
            edits.push_back(edit);
        }
    }
    // When there is a port key and the machine has no port, OK stays disabled.
    const bool noPort = ports != nullptr && ports->count() == 0;
    if (noPort)
        form->addRow(new QLabel("No serial port is mapped on this machine: connect the serial adapter,\n"
                                "or map a COM name to its device in the registry."));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    const auto check = [nameEdit, ok, noPort] { ok->setEnabled(!noPort && !nameEdit->text().trimmed().isEmpty()); };
    QObject::connect(nameEdit, &QLineEdit::textChanged, &dialog, check);
    check();
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A dialog accepted while OK is disabled (no port, or a blank name) counts as cancelled.
    if (uikit::runModalDialog(dialog) != QDialog::Accepted || !ok->isEnabled()) return false;
    // The name is trimmed, but setting values are taken exactly as typed.
    question.name = nameEdit->text().trimmed().toStdString();
    for (std::size_t i = 0; i < question.settings.size(); ++i) {
        std::string& value = question.settings[i].second;
        if (edits[i] != nullptr) {
            value = edits[i]->text().toStdString();
        } else if (const int port = ports->currentData().toInt(); port != kWrittenPath) {
            value = "COM" + std::to_string(port);
        }
    }
    return true;
}

}  // namespace host
