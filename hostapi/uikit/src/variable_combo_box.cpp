/*
 * A combo box of the variables of one kind from the variable manager, showing each display name
 * and holding the internal name as item data. fill replaces the items and concatFill appends to
 * them. A unit class of -1 takes variables of every unit class; any other value keeps only
 * matching ones.
 */
#include "uikit/variable_combo_box.h"

#include "testkit/variable_manager.h"

namespace uikit {

VariableComboBox::VariableComboBox(QWidget* parent) : QComboBox(parent) {}

void VariableComboBox::fill(int kind, int first, int unitClass) {
    clear();
    concatFill(kind, first, unitClass);
}

void VariableComboBox::concatFill(int kind, int, int unitClass) {
    constexpr int kAnyUnitClass = -1;
    for (Variable* variable : VariableManager::instance()->getVariables(kind))
        if (unitClass == kAnyUnitClass || variable->getUnit()->getUnitClass() == unitClass)
            addItem(QString::fromStdString(variable->getDisplayName()),
                    QString::fromStdString(variable->getInternalName()));
}

int VariableComboBox::selectByInternalName(const std::string& internalName) {
    const int index = findData(QString::fromStdString(internalName));
    setCurrentIndex(index);
    // A name not in the list gives index -1, which leaves nothing selected, and the method returns
    // 0.
    return index >= 0 ? 1 : 0;
}

std::string VariableComboBox::getSelectedInternalName() const {
    return currentIndex() < 0 ? std::string() : currentData().toString().toStdString();
}

}  // namespace uikit
