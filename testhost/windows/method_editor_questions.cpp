#include "method_editor_questions.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

#include "uikit/modal_questions.h"
#include "uikit/string_resources.h"

namespace host {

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
    name = nameEdit->text().trimmed().toStdString();
    value = valueEdit->text().trimmed().toStdString();
    return true;
}

}  // namespace host
