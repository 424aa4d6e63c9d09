#pragma once
// The menu bar from the keyboard, as on every desktop: Alt pressed and
// released alone enters the menu bar, F10 opens its first menu, and the
// mnemonics of its items (see mnemonics.h) open theirs with Alt.
#include <QMenuBar>

namespace uikit {

// Turns both keys on for `bar`, in the window that holds it.
void enableMenuBarKeys(QMenuBar* bar);

}  // namespace uikit
