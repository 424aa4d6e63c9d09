/*
 * Keeps the application's main window in a guarded pointer that becomes null once the widget is
 * destroyed, and reports null whenever no application object exists.
 */
#include "uikit/main_window.h"

#include <QCoreApplication>
#include <QPointer>

namespace uikit {
namespace {
QPointer<QWidget>& mainWindow() {
    static QPointer<QWidget> window;
    return window;
}
}  // namespace

void setApplicationMainWindow(QWidget* window) { mainWindow() = window; }

QWidget* applicationMainWindow() {
    if (QCoreApplication::instance() == nullptr) return nullptr;
    return mainWindow().data();
}

}  // namespace uikit
