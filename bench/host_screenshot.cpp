// Pictures of the host's windows for the documentation:
//   host-screenshot edit METHOD ROW PICTURE   the method window, segment ROW's dialog shown
//   host-screenshot add METHOD PICTURE        the whole screen with the Segment > Add menu open
//   host-screenshot close METHOD PICTURE      the whole screen with the question of a close
//                                             after an edit
//   host-screenshot new METHOD PICTURE        the whole screen with the name question of a
//                                             new method (METHOD missing or empty)
//   host-screenshot device METHOD PICTURE [CONFIGURED]
//                                             the whole screen with the dialog of a new
//                                             serial device; CONFIGURED: then with the
//                                             Configure Device dialog of the method's first device
//   host-screenshot prompt METHOD PICTURE     the whole screen with the first question of
//                                             a run (manual mode's "Turn Off PS"); the run
//                                             is then stopped
//   host-screenshot setup PORT PICTURE [REFUSED]
//                                             the setup dialog after online and Read against
//                                             the sensor on PORT; REFUSED: then with a typed
//                                             value that Write refuses
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <chrono>
#include <functional>
#include <iostream>
#include <string>

#include "event_waits.h"
#include "method_editor_window.h"
#include "plugin/tavrix_analog_setup_dialog.h"
#include "sensorlink/tavrix_analog_serial_device.h"

namespace {

using screenshots::processUntil;
using screenshots::settle;

// Unlike the other shots, this one grabs only the method window. The chosen segment row shows its
// dialog, and the last device is selected.
int shootEditor(const std::string& method, int row, const QString& picture) {
    auto opened = host::MethodEditorWindow::open(method, "");
    if (auto* error = std::get_if<host::HostError>(&opened)) {
        std::cerr << error->message << "\n";
        return 1;
    }
    auto& window = std::get<std::unique_ptr<host::MethodEditorWindow>>(opened);
    window->show();
    window->segmentList()->setCurrentRow(row);
    window->deviceList()->setCurrentRow(window->deviceList()->count() - 1);
    settle();
    return window->grab().save(picture) ? 0 : 1;
}

// Returns null after printing the error when the method will not open; otherwise the window comes
// back already shown.
std::unique_ptr<host::MethodEditorWindow> openEditor(const std::string& method) {
    auto opened = host::MethodEditorWindow::open(method, "");
    if (auto* error = std::get_if<host::HostError>(&opened)) {
        std::cerr << error->message << "\n";
        return nullptr;
    }
    auto window = std::move(std::get<std::unique_ptr<host::MethodEditorWindow>>(opened));
    window->show();
    return window;
}

// grabWindow(0) takes the whole primary screen, so menus and dialogs outside the window appear
// too.
bool saveScreen(const QString& picture) { return QGuiApplication::primaryScreen()->grabWindow(0).save(picture); }

// When a modal question shows, the whole screen is taken and `answer` closes it.
void shootQuestion(const QString& picture, bool& taken, const std::function<void(QWidget&)>& answer) {
    // The timer has no parent and deletes itself once a visible modal widget turns up. It polls
    // every 100 ms, then waits 700 ms before the picture is taken and answer runs on that same
    // modal. It is armed before the step that brings the question up. taken stays false if no
    // question has appeared by the time the caller reads it.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, picture, &taken, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        QTimer::singleShot(700, [modal, picture, &taken, answer] {
            taken = saveScreen(picture);
            answer(*modal);
        });
    });
    poll->start(100);
}

void clickButton(QWidget& window, const QString& text) {
    // Ampersands are stripped from a copy of each button's text before comparing, so "&Cancel"
    // matches "Cancel". Only the first matching button is clicked, and none if nothing matches.
    for (auto* button : window.findChildren<QAbstractButton*>())
        if (button->text().remove('&') == text) return button->click();
}

int shootAdd(const std::string& method, const QString& picture) {
    auto window = openEditor(method);
    if (!window) return 1;
    window->segmentList()->setCurrentRow(0);
    settle();
    QMenu* menu = window->segmentMenu();
    // The segment menu opens at (40, 40) within the segment list. Its first action's submenu opens
    // beside it at the menu's top-right, with that action highlighted as a hover would show it.
    menu->popup(window->segmentList()->mapToGlobal(QPoint(40, 40)));
    settle();
    QMenu* add = menu->actions().front()->menu();
    menu->setActiveAction(menu->actions().front());
    add->popup(menu->geometry().topRight());
    settle();
    // Both menus stay open until the screen is saved, and are closed afterwards.
    const bool taken = saveScreen(picture);
    add->close();
    menu->close();
    return taken ? 0 : 1;
}

int shootClose(const std::string& method, const QString& picture) {
    auto window = openEditor(method);
    if (!window) return 1;
    window->segmentList()->setCurrentRow(0);
    settle();
    // Toggling the first check box of the segment dialog makes an edit, so closing the window
    // raises the question, which Cancel answers.
    if (auto* box = window->segmentDialog()->findChild<QCheckBox*>()) box->toggle();
    bool taken = false;
    shootQuestion(picture, taken, [](QWidget& question) { clickButton(question, "Cancel"); });
    window->close();
    return taken ? 0 : 1;
}

int shootNew(const std::string& method, const QString& picture) {
    // Armed before the editor opens, because for a missing or empty method the name question shows
    // while opening. OK answers it.
    bool taken = false;
    shootQuestion(picture, taken, [](QWidget& question) { clickButton(question, "OK"); });
    auto window = openEditor(method);
    if (!window) return 1;
    settle();
    return taken ? 0 : 1;
}

int shootDevice(const std::string& method, const QString& picture, const QString& configuredPicture) {
    auto window = openEditor(method);
    if (!window) return 1;
    settle();
    bool taken = false;
    shootQuestion(picture, taken, [](QWidget& question) { clickButton(question, "Cancel"); });
    // An error from adding the device is printed but does not decide the exit status; only whether
    // the picture was taken does.
    if (auto error = window->newDevice("TavrixAnalogSerialDevice")) std::cerr << *error << "\n";
    // Without a second picture, or when the first was not taken, the shot ends here. Otherwise
    // taken is reset for the Configure Device dialog of the first device.
    if (!taken || configuredPicture.isEmpty()) return taken ? 0 : 1;
    taken = false;
    window->deviceList()->setCurrentRow(0);
    settle();
    shootQuestion(configuredPicture, taken, [](QWidget& question) { clickButton(question, "Cancel"); });
    window->configureButton()->click();
    return taken ? 0 : 1;
}

int shootPrompt(const std::string& method, const QString& picture) {
    auto window = openEditor(method);
    if (!window) return 1;
    settle();
    bool taken = false;
    host::MethodEditorWindow* editor = window.get();
    // The answer triggers Stop before clicking OK, so the run ends after its first question. The
    // run log is then written to standard error.
    shootQuestion(picture, taken, [editor](QWidget& question) {
        editor->stopAction()->trigger();
        clickButton(question, "OK");
    });
    window->run();
    settle();
    std::cerr << editor->runLog()->toPlainText().toStdString() << "\n";
    return taken ? 0 : 1;
}

int shootSetup(const std::string& port, const QString& picture, const QString& refusedPicture) {
    TavrixAnalogSerialDevice::inQTX__ = 1;
    TavrixAnalogSerialDevice device;
    device.init("Sensor");
    // The port is opened at 4800 baud, and openPort reports success as 1.
    if (device.openPort(port, 4800, 0) != 1) {
        std::cerr << "cannot open " << port << "\n";
        return 1;
    }
    // Stays 1 unless a picture is saved. The inner block destroys the dialog before the port is
    // closed.
    int status = 1;
    {
        TavrixAnalogSetupDialog dialog(nullptr, &device);
        dialog.makeDialog(nullptr, nullptr);
        dialog.show();
        // Clicks the button with that id and processes events until the status text equals
        // awaited, giving up after 60 s. The && chain below runs Online, Magnet Read and Read in
        // order, and stops at the first that never reaches its text.
        auto press = [&](int id, const char* awaited) {
            static_cast<QPushButton*>(dialog.control(id))->click();
            return processUntil([&] { return dialog.statusText() == awaited; }, std::chrono::seconds(60));
        };
        if (press(TavrixAnalogSetupDialog::kOnlineButtonId, "Tavrix Analog Device Online") &&
            press(TavrixAnalogSetupDialog::kMagnetReadButtonId, "Magnet 1 Read Complete") &&
            press(TavrixAnalogSetupDialog::kReadButtonId, "Read Complete")) {
            dialog.list()->selectRow(0);
            settle();
            status = dialog.grab().save(picture) ? 0 : 1;
            if (status == 0 && !refusedPicture.isEmpty()) {
                QTableWidget* list = dialog.list();
                // Clicking the centre of row 3's value cell may open a cell editor. When one
                // opens, the text is typed into it and committed by closeCellEditor. Write is then
                // clicked and the dialog is grabbed again.
                dialog.listClicked(list->visualItemRect(list->item(3, TavrixAnalogSetupDialog::kValueColumn)).center());
                if (dialog.cellEditor() != nullptr) dialog.cellEditor()->setText("0x3E8G");
                dialog.closeCellEditor();
                static_cast<QPushButton*>(dialog.control(TavrixAnalogSetupDialog::kWriteButtonId))->click();
                settle();
                status = dialog.grab().save(refusedPicture) ? 0 : 1;
            }
        } else {
            std::cerr << "the sensor did not answer: " << dialog.statusText().toStdString() << "\n";
        }
    }
    // Closed after the dialog's scope ends, whether or not the sensor answered.
    device.closePort();
    return status;
}

}  // namespace

// Dispatches on the subcommand and the argument count. An unknown combination prints usage and
// returns 2. Each shot returns 0 when its picture was saved and 1 otherwise. ROW goes through
// std::stoi, which throws on text that is not a number.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("tavrix-host");
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "edit") return shootEditor(args[1], std::stoi(args[2]), QString::fromStdString(args[3]));
    if ((args.size() == 3 || args.size() == 4) && args[0] == "setup")
        return shootSetup(args[1], QString::fromStdString(args[2]), args.size() == 4 ? QString::fromStdString(args[3]) : QString());
    if (args.size() == 3 && args[0] == "add") return shootAdd(args[1], QString::fromStdString(args[2]));
    if (args.size() == 3 && args[0] == "close") return shootClose(args[1], QString::fromStdString(args[2]));
    if (args.size() == 3 && args[0] == "new") return shootNew(args[1], QString::fromStdString(args[2]));
    if ((args.size() == 3 || args.size() == 4) && args[0] == "device")
        return shootDevice(args[1], QString::fromStdString(args[2]), args.size() == 4 ? QString::fromStdString(args[3]) : QString());
    if (args.size() == 3 && args[0] == "prompt") return shootPrompt(args[1], QString::fromStdString(args[2]));
    std::cerr << "usage: host-screenshot edit METHOD ROW PICTURE | add|close|new|prompt METHOD PICTURE | device METHOD "
                 "PICTURE [CONFIGURED] | setup PORT PICTURE [REFUSED]\n";
    return 2;
}
