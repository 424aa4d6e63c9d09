#pragma once
// A drop-down list of the host's variables (VariableManager): each item shows
// a variable's display name and carries its internal name as item data.
#include <QComboBox>

#include <string>

namespace uikit {

class VariableComboBox : public QComboBox {
public:
    explicit VariableComboBox(QWidget* parent = nullptr);

    // Empties the list, then lists the variables of `kind` (1 the method's,
    // 2 the host's own) in the order the host added them: all of them when
    // `unitClass` is -1, else those of that unit class (500: the text
    // variables). The second argument is kept for the host's signature;
    // callers pass 0.
    void fill(int kind, int, int unitClass);
    // Appends the variables of `kind` without emptying the list.
    void concatFill(int kind, int, int unitClass);
    // Selects the item of that internal name; 1 when found, else 0 and the
    // selection is cleared.
    int selectByInternalName(const std::string& internalName);
    // The internal name of the selected item, empty when none is selected.
    std::string getSelectedInternalName() const;
};

}  // namespace uikit
