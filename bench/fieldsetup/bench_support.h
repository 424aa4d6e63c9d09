#pragma once
// What the field setup program's figures and screenshot programs share: an
// event loop that runs until a condition holds, a modal answerer for runs
// that no user watches, the language module, a simulated sensor with the
// driver's device open on it, a registry of the run's own, a menu command
// found by its id, the progress window of a transfer, and saving a window's
// picture.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "sensorlink/tavrix_analog_serial_device.h"
#include "simulator/in_process_line.h"
#include "simulator/sensor_model.h"
#include "uikit/modal_questions.h"

class QAction;
class QRect;
class QWidget;

namespace uikit {
class ProgressBarDialog;
}

namespace fieldsetup {

class MainFrame;

// Figures are measured on a real X display, as the program runs for its
// users: without QT_QPA_PLATFORM and DISPLAY the program starts itself
// again on a virtual 1920x1080 display with a window manager (Xvfb and
// openbox, through xvfb-run). Returns only where a display is given (or a
// platform chosen); exits with status 2 when the virtual display cannot be
// started.
void runOnRealDisplay(int argc, char** argv);

// Runs the event loop as the program does (blocking between events) until
// `done` holds or `timeoutMs` is up; `done` is checked every `pollMs`.
// Returns whether `done` holds.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 30000, int pollMs = 5);

// Whether the main window's status text says the last exchange ended well.
bool communicationsComplete(const MainFrame& frame);
// A restore has completed, and communications have been established anew
// after it: the status line says so as its last word.
bool restoreCompleteAndReestablished(const MainFrame& frame);
// The status line says that an Apply wrote and stored its fields.
bool applyComplete(const MainFrame& frame);

// Answers every message box with `answer` and prints "  (<label>: <text>)";
// file dialogs are cancelled unless answerFileDialogsWith named a file;
// other dialogs are cancelled.
class FixedAnswerer : public uikit::ModalAnswerer {
public:
    FixedAnswerer(int answer, std::string label) : answer_(answer), label_(std::move(label)) {}
    int messageBox(const uikit::MessageBoxQuestion& question) override;
    std::optional<std::string> fileDialog(const uikit::FileDialogQuestion&) override;
    int runDialog(QDialog&) override;

    // Every file dialog from now on chooses `path` (empty: cancels).
    void answerFileDialogsWith(std::string path) { filePath_ = std::move(path); }
    int fileDialogsAnswered() const { return fileDialogsAnswered_; }

private:
    int answer_;
    std::string label_;
    std::string filePath_;
    int fileDialogsAnswered_ = 0;
};

// Loads the English language module from the program's folder; false when
// it could not be loaded.
bool loadEnglishLanguage();

// A simulated sensor on port COM`com` (with 4800-baud timing when
// `lineTiming`), and the driver's device, created by open() as the program
// creates it.
struct SimulatedSensor {
    SimulatedSensor(int com, bool lineTiming);
    // Creates the device and opens it on the port; false when it would not open.
    bool open();

    const int com;
    std::shared_ptr<simulator::SensorModel> model;
    simulator::InProcessLine::Controller line;
    std::unique_ptr<TavrixAnalogSerialDevice> device;
};

// A registry file of the run's own, named by VELMOR_REGISTRY while it
// lives: COM`com` stands for `devicePath`, and the program's settings name
// `firmwareFile` as its firmware file (when not empty).
class BenchRegistry {
public:
    BenchRegistry(int com, const std::string& devicePath, const std::string& firmwareFile);
    ~BenchRegistry();
    BenchRegistry(const BenchRegistry&) = delete;
    BenchRegistry& operator=(const BenchRegistry&) = delete;
    bool written() const { return written_; }

private:
    std::string path_;
    bool written_ = false;
};

// The menu item of the main window that sends command `commandId`; null
// when there is none.
QAction* menuCommand(const MainFrame& frame, int commandId);

// The progress window of a Factory menu transfer open over `frame`, if any.
uikit::ProgressBarDialog* progressWindowOf(const MainFrame& frame);

// Saves a picture of `window` as PNG, grabbed from the screen or, where the
// platform cannot grab it, rendered by the window itself, and prints
// "<path>: <width>x<height><note>". Returns whether it was saved.
bool savePicture(QWidget& window, const char* path, const char* note);
// Saves a picture of `area` of the screen (every window in it, as it
// shows), printed as savePicture does; false where the screen cannot be grabbed.
bool saveScreenArea(const QRect& area, const char* path, const char* note);

}  // namespace fieldsetup
