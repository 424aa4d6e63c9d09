#pragma once
// Keyboard mnemonics for the items of one menu: each text gets one letter
// marked with '&' (Alt and that letter, or the letter in an open menu, picks
// the item), the first letter of a word that no earlier item took, else any
// letter not taken. A text that marks its own letter keeps it. The texts stay
// as the language module has them; only the mark is added.
#include <QString>
#include <vector>

namespace uikit {

std::vector<QString> withMnemonics(const std::vector<QString>& texts);

}  // namespace uikit
