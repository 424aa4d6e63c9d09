#pragma once
// The application's main window, where windows opened on the user's behalf
// (a command's dialog, a device's setup window) find their owner. The host
// application sets it; user-interface thread only.
#include <QWidget>

namespace uikit {

// Null takes it out; the window is forgotten by itself when it is destroyed.
void setApplicationMainWindow(QWidget* window);
// The main window, or null when the application has none (or no
// application object exists at all).
QWidget* applicationMainWindow();

}  // namespace uikit
