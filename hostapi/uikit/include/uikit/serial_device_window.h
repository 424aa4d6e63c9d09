#pragma once
// The machine's serial devices in a window of their own: COM number, device
// path, driver and USB identity, with a button that reads them again. Opened
// modeless, it never holds up the window that opened it.
#include <QWidget>

class QTreeWidget;

namespace uikit {

class SerialDeviceWindow : public QWidget {
public:
    explicit SerialDeviceWindow(QWidget* owner = nullptr);
    void refresh();
    QTreeWidget* deviceList() const { return list_; }

private:
    QTreeWidget* list_;
};

// Opens the window (owned by `owner` when given) and returns it; it deletes
// itself when closed.
SerialDeviceWindow* openSerialDeviceWindow(QWidget* owner);

}  // namespace uikit
