/*
 * A top-level window that lists the serial ports of the platform port table, one row per port with
 * its COM name, device path, driver, USB identity and USB serial number. refresh rebuilds the rows
 * from scratch; the constructor and the Refresh button call it. openSerialDeviceWindow makes a
 * window that deletes itself when closed and shows it in front.
 */
#include "uikit/serial_device_window.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/port_table.h"
#include "platform/serial_device_info.h"

namespace uikit {

// Qt::Window makes the widget a separate top-level window even though it has an owner.
SerialDeviceWindow::SerialDeviceWindow(QWidget* owner) : QWidget(owner, Qt::Window), list_(new QTreeWidget(this)) {
    setWindowTitle(QStringLiteral("Serial Devices"));
    list_->setColumnCount(5);
    list_->setHeaderLabels({QStringLiteral("Port"), QStringLiteral("Device"), QStringLiteral("Driver"),
                            QStringLiteral("USB identity"), QStringLiteral("USB serial number")});
    list_->setRootIsDecorated(false);
    auto* again = new QPushButton(QStringLiteral("Refresh"), this);
    connect(again, &QPushButton::clicked, this, [this] { refresh(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(again, 0, Qt::AlignRight);
    resize(720, 300);
    refresh();
}

void SerialDeviceWindow::refresh() {
    // Cleared first, so a refresh does not duplicate rows and ports that have left the table
    // disappear.
    list_->clear();
    for (const auto& port : platform::portTable()) {
        const auto device = platform::describeSerialDevice(port.devicePath);
        auto* item = new QTreeWidgetItem(list_);
        // For example a port with comNumber 3 shows as COM3.
        item->setText(0, QStringLiteral("COM%1").arg(port.comNumber));
        item->setText(1, QString::fromStdString(port.devicePath));
        item->setText(2, QString::fromStdString(device.driver));
        item->setText(3, QString::fromStdString(platform::usbIdentity(device)));
        item->setText(4, QString::fromStdString(device.serialNumber));
    }
    // Sized after filling, so each column fits the rows just added.
    for (int c = 0; c < list_->columnCount(); ++c) list_->resizeColumnToContents(c);
}

SerialDeviceWindow* openSerialDeviceWindow(QWidget* owner) {
    auto* window = new SerialDeviceWindow(owner);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setAttribute(Qt::WA_QuitOnClose, false);  // the program ends with its main window
    window->show();
    window->raise();
    return window;
}

}  // namespace uikit
