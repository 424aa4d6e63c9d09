// The host's method window with the real brick: segment dialogs embedded,
// edits saved into the method file, the devices' dialogs, the Tools menu;
// nothing lost on closing or to another writer; segments, devices and
// variables added, removed and moved; a run stopped from the window; a new
// method made from an empty file; the devices' ports left free outside a run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "brick_library.h"
#include "devkit/platform_services.h"
#include "method_editor_window.h"
#include "method_objects.h"
#include "method_plan.h"
#include "platform/serial_line.h"
#include "platform/testing/temp_dir.h"
#include "uikit/serial_port_combo_box.h"
#include "uikit/testing/scripted_answers.h"

namespace host {
namespace {

const std::string kMethod =
    "; edited by the window\n"
    "[Method]\n"
    "Name=Edit test\n"
    "Segments=Online,WriteCycleTime\n"
    "\n"
    "[Device Sensor]\n"
    "Class=TavrixAnalogSerialDevice\n"
    "Port=no-such-port              ; not there: the window works without it\n"
    "\n"
    "[Device Rod]\n"
    "Class=TavrixAnalogProxyDevice\n"
    "\n"
    "[Variables]\n"
    "CycleTime=1500\n"
    "\n"
    "[Online]\n"
    "Class=TavrixAnalogBringOnlineTestSegment\n"
    "AbortOnError=1                 ; skip to the post-test part\n"
    "\n"
    "[WriteCycleTime]\n"
    "Class=TavrixAnalogCommunicationTestSegment\n"
    "Mode=1\n"
    "Field=28\n"
    "Var=CycleTime\n"
    "AbortOnError=1\n";

class MethodEditorWindowTest : public ::testing::Test {
protected:
    void SetUp() override { methodPath = dir.write("edit.method", kMethod); }

    // The method's sensor port becomes the far end of the pseudo-terminal
    // `terminal`; its path, or empty when the terminal cannot be used.
    std::string useTerminalAsSensorPort(int terminal) {
        if (::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) return {};
        const std::string port = ::ptsname(terminal);
        std::string text = kMethod;
        text.replace(text.find("no-such-port"), 12, port);
        methodPath = dir.write("edit.method", text);
        return port;
    }
    void TearDown() override {
        window.reset();
        EXPECT_THAT(answers->unexpected(), ::testing::IsEmpty());
    }

    MethodEditorWindow& openWindow() {
        window.reset();
        auto opened = MethodEditorWindow::open(methodPath, TAVRIX_BRICK_PATH);
        if (auto* error = std::get_if<HostError>(&opened)) ADD_FAILURE() << error->message;
        window = std::move(std::get<std::unique_ptr<MethodEditorWindow>>(opened));
        window->show();
        return *window;
    }

    // Answers the next question by clicking the button of that text.
    void clickInNextQuestion(const QString& text) {
        answers->answerDialog([text](QDialog& dialog) {
            for (auto* button : dialog.findChildren<QAbstractButton*>())
                if (button->text().remove('&') == text) {
                    button->click();
                    return dialog.result();
                }
            ADD_FAILURE() << "no button " << text.toStdString() << " in " << dialog.windowTitle().toStdString();
            return 0;
        });
    }

    // Answers the next dialog: `fill` sets its fields, then OK is clicked
    // (nothing happens when OK is disabled: the dialog is then cancelled).
    void fillNextDialog(std::function<void(QDialog&)> fill) {
        answers->answerDialog([fill](QDialog& dialog) {
            fill(dialog);
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            if (buttons == nullptr) {
                ADD_FAILURE() << "no OK in " << dialog.windowTitle().toStdString();
                return 0;
            }
            buttons->button(QDialogButtonBox::Ok)->click();
            return dialog.result();
        });
    }

    std::string file() const { return testsupport::TempDir::read(methodPath); }

    template <class T>
    T* segmentControl(int id) const {
        return window->segmentDialog() ? dynamic_cast<T*>(window->segmentDialog()->control(id)) : nullptr;
    }

    testsupport::TempDir dir;
    std::string methodPath;
    uikit::testing::ScopedScriptedAnswers answers;
    std::unique_ptr<MethodEditorWindow> window;
};

TEST_F(MethodEditorWindowTest, SelectingASegmentEmbedsItsDialogShowingItsSettings) {
    MethodEditorWindow& w = openWindow();
    ASSERT_EQ(w.segmentList()->count(), 2);
    EXPECT_THAT(w.segmentList()->item(1)->text().toStdString(), ::testing::StartsWith("WriteCycleTime"));
    EXPECT_EQ(w.segmentDialog(), nullptr);

    w.selectSegment(1);
    ASSERT_NE(w.segmentDialog(), nullptr);
    EXPECT_FALSE(w.segmentDialog()->isWindow());
    EXPECT_TRUE(w.isAncestorOf(w.segmentDialog()));
    EXPECT_TRUE(w.segmentDialog()->isVisible());
    ASSERT_NE(segmentControl<QRadioButton>(1003), nullptr);  // Write
    EXPECT_TRUE(segmentControl<QRadioButton>(1003)->isChecked());

    // The list's own selection shows the other segment's dialog in its place.
    w.segmentList()->setCurrentRow(0);
    ASSERT_NE(segmentControl<QCheckBox>(1001), nullptr);  // the bring-online segment's Abort On Error
    EXPECT_TRUE(segmentControl<QCheckBox>(1001)->isChecked());
    EXPECT_EQ(segmentControl<QRadioButton>(1003), nullptr);
}

TEST_F(MethodEditorWindowTest, EditsAndTheProxyNameAreSavedIntoTheMethodFileAndReadBack) {
    MethodEditorWindow& w = openWindow();
    w.selectSegment(1);
    segmentControl<QRadioButton>(1002)->setChecked(true);  // Read
    w.selectSegment(0);                                     // the edit stays with its segment
    segmentControl<QCheckBox>(1001)->setChecked(false);

    ASSERT_EQ(w.deviceList()->count(), 2);
    answers->answerDialog([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Configure Tavrix Analog Proxy");
        dialog.findChild<QLineEdit*>()->setText("Rod 2");
        for (auto* button : dialog.findChildren<QAbstractButton*>())
            if (button->text() == "OK") button->click();
        return dialog.result();
    });
    w.configureDevice(1);
    EXPECT_THAT(w.deviceList()->item(1)->text().toStdString(), ::testing::StartsWith("Rod 2"));

    ASSERT_EQ(w.save(), std::nullopt);
    std::string expected = kMethod;
    auto replace = [&](const std::string& from, const std::string& to) {
        const auto at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    replace("AbortOnError=1                 ; skip to the post-test part\n",
            "AbortOnError=0                 ; skip to the post-test part\n");
    replace("Mode=1\n", "Mode=0\n");
    replace("Class=TavrixAnalogProxyDevice\n", "Class=TavrixAnalogProxyDevice\nDisplayName=Rod 2\n");
    EXPECT_EQ(testsupport::TempDir::read(methodPath), expected);

    MethodEditorWindow& again = openWindow();
    again.selectSegment(1);
    EXPECT_TRUE(segmentControl<QRadioButton>(1002)->isChecked());
    again.selectSegment(0);
    EXPECT_FALSE(segmentControl<QCheckBox>(1001)->isChecked());
    EXPECT_THAT(again.deviceList()->item(1)->text().toStdString(), ::testing::StartsWith("Rod 2"));
}

TEST_F(MethodEditorWindowTest, TheToolsMenuRunsTheBricksCommand) {
    MethodEditorWindow& w = openWindow();
    const auto actions = w.toolsMenu()->actions();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0]->text(), "Configure Tavrix Analog Device");
    // The command finds the method's sensor device and opens its setup dialog.
    answers->answerDialog([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Tavrix Analog Setup");
        return 1;
    });
    actions[0]->trigger();
    EXPECT_EQ(answers->dialogsRun(), 1);
}


TEST_F(MethodEditorWindowTest, ClosingWithUnsavedChangesAsksToSaveDiscardOrCancel) {
    const struct {
        const char* answer;
        bool closed;
        bool saved;
    } cases[] = {{"Save", true, true}, {"Discard", true, false}, {"Cancel", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        methodPath = dir.write("edit.method", kMethod);
        MethodEditorWindow& w = openWindow();
        EXPECT_TRUE(w.close()) << "nothing changed: no question";
        w.show();
        w.selectSegment(0);
        segmentControl<QCheckBox>(1001)->setChecked(false);
        const int asked = answers->dialogsRun();
        clickInNextQuestion(c.answer);
        EXPECT_EQ(w.close(), c.closed);
        EXPECT_EQ(answers->dialogsRun(), asked + 1);
        EXPECT_EQ(w.isVisible(), !c.closed);
        EXPECT_EQ(file().find("AbortOnError=0                 ; skip") != std::string::npos, c.saved) << file();
        window.reset();
    }
}

// The window saves only over the text it read: another writer's change is
// reloaded, overwritten, or left alone, as the user answers.
TEST_F(MethodEditorWindowTest, AnotherWritersChangeIsNeitherLostNorShownStale) {
    const std::string theirs = [] {
        std::string text = kMethod;
        text.replace(text.find("Field=28"), 8, "Field=29");
        return text;
    }();
    const struct {
        const char* answer;
        std::string expectedFile;
        bool checkedAfter;  // Abort On Error as the window shows it afterwards
    } cases[] = {
        {"Reload", theirs, true},
        {"Overwrite", [] {
             std::string text = kMethod;
             text.replace(text.find("AbortOnError=1 "), 15, "AbortOnError=0 ");
             return text;
         }(), false},
        {"Cancel", theirs, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        methodPath = dir.write("edit.method", kMethod);
        MethodEditorWindow& w = openWindow();
        w.selectSegment(0);
        segmentControl<QCheckBox>(1001)->setChecked(false);
        dir.write("edit.method", theirs);
        clickInNextQuestion(c.answer);
        const auto error = w.save();
        EXPECT_EQ(error.has_value(), std::string(c.answer) == "Cancel");
        EXPECT_EQ(file(), c.expectedFile);
        w.selectSegment(1);
        w.selectSegment(0);
        EXPECT_EQ(segmentControl<QCheckBox>(1001)->isChecked(), c.checkedAfter);
        window.reset();
    }
}

// With nothing of its own to save, the window offers another writer's
// version instead of going on showing what the file no longer holds.
TEST_F(MethodEditorWindowTest, SavingNothingOffersAnotherWritersVersion) {
    MethodEditorWindow& w = openWindow();
    std::string theirs = kMethod;
    theirs.replace(theirs.find("AbortOnError=1 "), 15, "AbortOnError=0 ");
    dir.write("edit.method", theirs);
    clickInNextQuestion("Reload");
    ASSERT_EQ(w.save(), std::nullopt);
    EXPECT_EQ(file(), theirs);
    w.selectSegment(0);
    EXPECT_FALSE(segmentControl<QCheckBox>(1001)->isChecked());
    EXPECT_FALSE(w.isModified());
}

// A CR LF file keeps its line ends through edits, a new segment included.
TEST_F(MethodEditorWindowTest, ACrLfMethodStaysCrLf) {
    std::string crlf;
    for (char c : kMethod) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    methodPath = dir.write("edit.method", crlf);
    MethodEditorWindow& w = openWindow();
    w.selectSegment(0);
    segmentControl<QCheckBox>(1001)->setChecked(false);
    ASSERT_EQ(w.addSegment("TavrixAnalogBackupSettingsTestSegment"), std::nullopt);
    ASSERT_EQ(w.save(), std::nullopt);
    const std::string text = file();
    EXPECT_NE(text.find("AbortOnError=0                 ; skip to the post-test part\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n[BackupSettings]\r\nClass=TavrixAnalogBackupSettingsTestSegment\r\n"), std::string::npos)
        << text;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        ASSERT_EQ(text[at - 1], '\r') << "a bare line end at " << at;
}

TEST_F(MethodEditorWindowTest, CtrlSSavesAndSavingNothingSaysSo) {
    MethodEditorWindow& w = openWindow();
    w.saveAction()->trigger();
    EXPECT_EQ(w.statusText(), "No changes to save");
    EXPECT_EQ(file(), kMethod);
    w.selectSegment(1);
    segmentControl<QRadioButton>(1002)->setChecked(true);  // Read
    QApplication::setActiveWindow(&w);
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    EXPECT_NE(file().find("Mode=0\n"), std::string::npos) << file();
    EXPECT_EQ(w.statusText().toStdString(), "Saved " + methodPath);
}

TEST_F(MethodEditorWindowTest, EscapeInASegmentDialogCancelsTheEditAndKeepsTheDialogShown) {
    MethodEditorWindow& w = openWindow();
    w.selectSegment(0);
    QCheckBox* abort = segmentControl<QCheckBox>(1001);
    abort->setChecked(false);
    QTest::keyClick(abort, Qt::Key_Escape);
    ASSERT_NE(w.segmentDialog(), nullptr);
    EXPECT_TRUE(w.segmentDialog()->isVisible());
    EXPECT_TRUE(segmentControl<QCheckBox>(1001)->isChecked()) << "the edit is cancelled";
    EXPECT_FALSE(w.isModified());
}

// Every class the brick offers can be added; a new segment comes with the
// settings of a fresh one and its dialog shown; Delete, Move Up and Move
// Down work on the list; the file keeps Segments= and the sections in step.
TEST_F(MethodEditorWindowTest, SegmentsAreAddedRemovedAndMovedWithTheMethodsListInStep) {
    MethodEditorWindow& w = openWindow();
    const auto classes = w.segmentClasses();
    for (const char* offered : {"TavrixAnalogBringOnlineTestSegment", "TavrixAnalogCommunicationTestSegment",
                                "TavrixAnalogBackupSettingsTestSegment", "TavrixAnalogDownloadFirmwareTestSegment"})
        EXPECT_THAT(classes, ::testing::Contains(offered));
    const QMenu* add = w.segmentMenu()->actions().front()->menu();
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->actions().size(), static_cast<qsizetype>(classes.size()));
    for (const std::string& className : classes) {
        SCOPED_TRACE(className);
        w.selectSegment(0);
        ASSERT_EQ(w.addSegment(className), std::nullopt);
        EXPECT_EQ(w.segmentList()->currentRow(), 1) << "the new segment follows the selected one";
        EXPECT_NE(w.segmentDialog(), nullptr);
    }
    ASSERT_EQ(w.save(), std::nullopt);
    MethodEditorWindow& again = openWindow();
    ASSERT_EQ(again.segmentList()->count(), static_cast<int>(classes.size()) + 2);
    // The last class added stands second, the first one added last but one.
    EXPECT_THAT(again.segmentList()->item(1)->text().toStdString(), ::testing::StartsWith(
        std::string(classes.back()).substr(12, classes.back().size() - 12 - 11)));

    // Delete on the list, then moves: Online goes to the end.
    const int before = again.segmentList()->count();
    again.segmentList()->setCurrentRow(1);
    QApplication::setActiveWindow(&again);
    again.segmentList()->setFocus();
    QTest::keyClick(again.segmentList(), Qt::Key_Delete);
    ASSERT_EQ(again.segmentList()->count(), before - 1);
    for (int row = 0; row + 1 < again.segmentList()->count(); ++row) ASSERT_EQ(again.moveSegment(row, 1), std::nullopt);
    EXPECT_THAT(again.segmentList()->currentItem()->text().toStdString(), ::testing::StartsWith("Online"));
    ASSERT_EQ(again.save(), std::nullopt);
    const std::string text = file();
    const auto segments = text.substr(text.find("Segments="), text.find('\n', text.find("Segments=")) - text.find("Segments="));
    EXPECT_THAT(segments, ::testing::EndsWith(",Online"));
    EXPECT_EQ(std::count(segments.begin(), segments.end(), ','), before - 2);
    EXPECT_EQ(text.find("[" + std::string(classes.back()).substr(12, classes.back().size() - 12 - 11) + "]"),
              std::string::npos) << "the removed segment's section is gone";
    // The last segment cannot go.
    while (again.segmentList()->count() > 1) ASSERT_EQ(again.removeSegment(0), std::nullopt);
    EXPECT_NE(again.removeSegment(0), std::nullopt);
    EXPECT_EQ(again.segmentList()->count(), 1);
}

TEST_F(MethodEditorWindowTest, DevicesAndVariablesAreAddedRemovedAndMoved) {
    MethodEditorWindow& w = openWindow();
    for (const std::string& className : w.deviceClasses()) {
        SCOPED_TRACE(className);
        const int count = w.deviceList()->count();
        EXPECT_EQ(w.addDevice(className), std::nullopt);
        EXPECT_EQ(w.deviceList()->count(), count + 1);
    }
    ASSERT_EQ(w.moveDevice(0, 1), std::nullopt);  // Sensor after Rod
    ASSERT_EQ(w.removeDevice(w.deviceList()->count() - 1), std::nullopt);

    ASSERT_EQ(w.addVariable("Output", "\"V12\""), std::nullopt);
    ASSERT_EQ(w.addVariable("Length", "500.0"), std::nullopt);
    EXPECT_NE(w.addVariable("Bad", "twelve"), std::nullopt) << "not a number, text or formula";
    EXPECT_NE(w.addVariable("Output", "1"), std::nullopt) << "taken";
    ASSERT_EQ(w.moveVariable(2, -1), std::nullopt);
    ASSERT_EQ(w.removeVariable(0), std::nullopt);
    ASSERT_EQ(w.setVariable("Output", "\"C20\""), std::nullopt);
    ASSERT_EQ(w.save(), std::nullopt);
    const std::string text = file();
    EXPECT_NE(text.find("[Variables]\nLength=500.0\nOutput=\"C20\"\n"), std::string::npos) << text;
    EXPECT_LT(text.find("[Device Rod]"), text.find("[Device Sensor]"));

    MethodEditorWindow& again = openWindow();
    ASSERT_EQ(again.variableList()->count(), 2);
    EXPECT_EQ(again.variableList()->item(1)->text(), "Output = \"C20\"");
    EXPECT_EQ(again.deviceList()->count(), static_cast<int>(again.deviceClasses().size()) + 1);
}

// A run that the window started stops at its Stop, as Ctrl-C stops
// `tavrix-host run`; closing the window during a run asks, stops it and
// closes once it has ended. The manual mode's prompt carries the method's
// name as caption.
TEST_F(MethodEditorWindowTest, TheWindowStopsItsRunAndClosingDuringARunStopsIt) {
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    const std::string port = useTerminalAsSensorPort(terminal);
    ASSERT_FALSE(port.empty());
    const std::string registry = dir.write(
        "registry.ini", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\nTavrixAnalogOnlineTSManualMode=1\n");
    ::setenv("VELMOR_REGISTRY", registry.c_str(), 1);

    for (const bool byClosing : {false, true}) {
        SCOPED_TRACE(byClosing ? "closing the window" : "Stop");
        MethodEditorWindow& w = openWindow();
        std::string caption;
        answers->answerMessageBox([&](const uikit::MessageBoxQuestion& question) {
            caption = question.caption;
            EXPECT_TRUE(w.isRunning());
            EXPECT_TRUE(w.stopAction()->isEnabled());
            if (byClosing) {
                clickInNextQuestion("Stop and Close");
                EXPECT_FALSE(w.close()) << "closes once the run has ended";
            } else {
                w.stopAction()->trigger();
            }
            return platform::kIdOk;
        });
        ASSERT_TRUE(w.run());
        ASSERT_TRUE(QTest::qWaitFor([&w] { return !w.isRunning(); }, 60000));
        const int status = w.lastStatus();
        EXPECT_EQ(status, kExitFailed);
        EXPECT_EQ(caption, "Edit test");
        EXPECT_THAT(w.runLog()->toPlainText().toStdString(), ::testing::HasSubstr("stopped"));
        EXPECT_FALSE(w.isRunning());
        EXPECT_FALSE(w.stopAction()->isEnabled());
        QApplication::processEvents();
        EXPECT_EQ(w.isVisible(), !byClosing);
        window.reset();
    }
    ::unsetenv("VELMOR_REGISTRY");
    ::close(terminal);
}

// The machine registry of one test, with COM names mapped to devices.
class ScopedRegistry {
public:
    ScopedRegistry(const testsupport::TempDir& dir, const std::string& text) {
        ::setenv("VELMOR_REGISTRY", dir.write("registry.ini", text).c_str(), 1);
    }
    ~ScopedRegistry() { ::unsetenv("VELMOR_REGISTRY"); }
    ScopedRegistry(const ScopedRegistry&) = delete;
    ScopedRegistry& operator=(const ScopedRegistry&) = delete;
};

// What `tavrix-host run` does with a method file before it opens a port:
// reads and plans it, loads the brick and makes the objects; the error, if any.
std::optional<std::string> runRefuses(const std::string& path) {
    auto planned = readMethodFile(path);
    if (auto* error = std::get_if<HostError>(&planned)) return error->message;
    auto brick = BrickLibrary::open(TAVRIX_BRICK_PATH);
    if (auto* error = std::get_if<HostError>(&brick)) return error->message;
    auto built = MethodObjects::build(std::get<MethodPlan>(planned), std::get<BrickLibrary>(brick));
    if (auto* error = std::get_if<HostError>(&built)) return error->message;
    return std::nullopt;
}

// A missing, empty or comments-only file starts a new method: the window
// asks its name, takes a segment and a device, and Save writes a file that a
// run accepts and that the window opens again without asking.
TEST_F(MethodEditorWindowTest, ANewMethodIsNamedMadeAndSavedAsAFileThatARunAccepts) {
    const struct {
        const char* what;
        std::optional<std::string> content;  // none: no file
    } cases[] = {{"missing", std::nullopt}, {"empty", ""}, {"comments only", "; the bench check\n\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        methodPath = dir.file("bench.method");
        std::filesystem::remove(methodPath);
        if (c.content) dir.write("bench.method", *c.content);
        std::string offered;
        fillNextDialog([&offered](QDialog& dialog) {
            auto* name = dialog.findChild<QLineEdit*>("methodName");
            ASSERT_NE(name, nullptr);
            offered = name->text().toStdString();
            name->setText("Bench check");
        });
        MethodEditorWindow& w = openWindow();
        EXPECT_EQ(offered, "bench") << "the file's name is offered";
        EXPECT_EQ(w.segmentList()->count(), 0);
        EXPECT_TRUE(w.isModified());
        EXPECT_EQ(std::filesystem::exists(methodPath), c.content.has_value()) << "nothing written before Save";

        ASSERT_EQ(w.addSegment("TavrixAnalogBringOnlineTestSegment"), std::nullopt);
        ASSERT_EQ(w.addDevice("TavrixAnalogSerialDevice", "Sensor", {{"Port", "COM0"}}), std::nullopt);
        ASSERT_EQ(w.save(), std::nullopt);
        EXPECT_FALSE(w.isModified());
        EXPECT_EQ(runRefuses(methodPath), std::nullopt) << file();
        const auto plan = readMethodFile(methodPath);
        ASSERT_TRUE(std::holds_alternative<MethodPlan>(plan));
        EXPECT_EQ(std::get<MethodPlan>(plan).name, "Bench check");
        EXPECT_THAT(file(), ::testing::StartsWith(c.content.value_or(""))) << "comments stay above";

        const int asked = answers->dialogsRun();
        MethodEditorWindow& again = openWindow();
        EXPECT_EQ(answers->dialogsRun(), asked) << "a method with a name is not asked for one";
        EXPECT_EQ(again.segmentList()->count(), 1);
        EXPECT_EQ(again.deviceList()->count(), 1);
        window.reset();
    }
}

// A new method saved before it has a segment is kept, saying what a run
// needs; cancelling the name question makes nothing.
TEST_F(MethodEditorWindowTest, ANewMethodWithoutSegmentsIsSavedAndANamelessOneIsNotMade) {
    methodPath = dir.file("draft.method");
    fillNextDialog([](QDialog& dialog) { dialog.findChild<QLineEdit*>("methodName")->setText("Draft"); });
    MethodEditorWindow& w = openWindow();
    ASSERT_EQ(w.save(), std::nullopt);
    EXPECT_THAT(w.statusText().toStdString(), ::testing::HasSubstr("no segments yet"));
    EXPECT_THAT(file(), ::testing::HasSubstr("Name=Draft"));
    ASSERT_NE(runRefuses(methodPath), std::nullopt);
    EXPECT_THAT(*runRefuses(methodPath), ::testing::HasSubstr("[Method] Segments: missing"));
    window.reset();

    const std::string nameless = dir.file("nameless.method");
    for (const char* typed : {"", "   "}) {
        SCOPED_TRACE(std::string("typed '") + typed + "'");
        fillNextDialog([typed](QDialog& dialog) { dialog.findChild<QLineEdit*>("methodName")->setText(typed); });
        auto opened = MethodEditorWindow::open(nameless, TAVRIX_BRICK_PATH);
        ASSERT_TRUE(std::holds_alternative<HostError>(opened));
        EXPECT_EQ(std::get<HostError>(opened).message, nameless + ": no new method made: it was given no name");
    }
    answers->answerDialog([](QDialog&) { return 0; });  // Cancel
    EXPECT_TRUE(std::holds_alternative<HostError>(MethodEditorWindow::open(nameless, TAVRIX_BRICK_PATH)));
    EXPECT_FALSE(std::filesystem::exists(nameless));
}

// A new serial device is named and given a port from the list the field
// setup program shows: the ports the registry maps.
TEST_F(MethodEditorWindowTest, ANewSerialDeviceIsNamedAndGivenAMappedPort) {
    const ScopedRegistry registry(dir, "[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\n"
                                       "COM7=" + dir.file("adapter-a") + "\nCOM12=" + dir.file("adapter-b") + "\n");
    uikit::SerialPortComboBox fieldSetupList;
    fieldSetupList.init();
    MethodEditorWindow& w = openWindow();
    const int devices = w.deviceList()->count();

    QStringList shown;
    fillNextDialog([&shown](QDialog& dialog) {
        auto* port = dialog.findChild<QComboBox*>("Port");
        ASSERT_NE(port, nullptr);
        for (int i = 0; i < port->count(); ++i) shown << port->itemText(i);
        port->setCurrentIndex(port->findData(12));
        dialog.findChild<QLineEdit*>("deviceName")->setText("Gauge");
    });
    ASSERT_EQ(w.newDevice("TavrixAnalogSerialDevice"), std::nullopt);
    QStringList listed;
    for (int i = 0; i < fieldSetupList.count(); ++i) listed << fieldSetupList.itemText(i);
    EXPECT_EQ(shown, listed);
    EXPECT_TRUE(shown.contains("COM12 - " + QString::fromStdString(dir.file("adapter-b")) + " (not present)")) << shown.join("|").toStdString();
    ASSERT_EQ(w.deviceList()->count(), devices + 1);
    EXPECT_THAT(w.deviceList()->currentItem()->text().toStdString(), ::testing::StartsWith("Gauge"));
    ASSERT_EQ(w.save(), std::nullopt);
    EXPECT_THAT(file(), ::testing::HasSubstr("[Device Gauge]\nClass=TavrixAnalogSerialDevice\nPort=COM12\n"));

    // A name that is taken or cannot stand in a section header is refused,
    // naming it; the method stays as it was.
    const std::string before = file();
    for (const char* name : {"Sensor", "Gauge", "Ro]d", "Rod = 2"}) {
        SCOPED_TRACE(name);
        fillNextDialog([name](QDialog& dialog) { dialog.findChild<QLineEdit*>("deviceName")->setText(name); });
        const auto refused = w.newDevice("TavrixAnalogSerialDevice");
        ASSERT_NE(refused, std::nullopt);
        EXPECT_THAT(*refused, ::testing::HasSubstr(name));
    }
    EXPECT_EQ(w.deviceList()->count(), devices + 1);
    EXPECT_FALSE(w.isModified());

    answers->answerDialog([](QDialog&) { return 0; });  // Cancel
    EXPECT_EQ(w.newDevice("TavrixAnalogSerialDevice"), std::nullopt);
    EXPECT_EQ(w.deviceList()->count(), devices + 1);
}

// Configure Device works for the devices without a dialog of the brick's (a
// serial device, the host's power supplies), is disabled with no device
// selected, and a value the device refuses is refused naming its key.
TEST_F(MethodEditorWindowTest, ConfigureDeviceFollowsTheSelectionAndSetsEveryDevicesSettings) {
    const ScopedRegistry registry(dir, "[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\n"
                                       "COM7=" + dir.file("adapter-a") + "\n");
    MethodEditorWindow& w = openWindow();
    ASSERT_EQ(w.addDevice("SimulatedPowerSupply", "Supply"), std::nullopt);
    ASSERT_EQ(w.save(), std::nullopt);

    w.deviceList()->setCurrentRow(-1);
    EXPECT_FALSE(w.configureButton()->isEnabled());
    for (int row = 0; row < w.deviceList()->count(); ++row) {
        w.deviceList()->setCurrentRow(row);
        EXPECT_TRUE(w.configureButton()->isEnabled()) << w.deviceList()->item(row)->text().toStdString();
    }
    w.deviceList()->setCurrentRow(-1);
    EXPECT_FALSE(w.configureButton()->isEnabled());

    // The sensor: its port as written is offered first, COM7 chosen instead.
    w.deviceList()->setCurrentRow(0);
    QString offered;
    fillNextDialog([&offered](QDialog& dialog) {
        auto* port = dialog.findChild<QComboBox*>("Port");
        ASSERT_NE(port, nullptr);
        offered = port->currentText();
        port->setCurrentIndex(port->findData(7));
    });
    w.configureButton()->click();
    EXPECT_EQ(offered, "no-such-port");
    EXPECT_TRUE(w.configureButton()->isEnabled()) << "the device stays selected";

    // The supply: its control channel typed.
    w.deviceList()->setCurrentRow(2);
    fillNextDialog([](QDialog& dialog) { dialog.findChild<QLineEdit*>("Control")->setText("other.control"); });
    w.configureDevice(2);
    ASSERT_EQ(w.save(), std::nullopt);
    const std::string saved = file();
    EXPECT_THAT(saved, ::testing::HasSubstr("Class=TavrixAnalogSerialDevice\nPort=COM7"));
    EXPECT_THAT(saved, ::testing::HasSubstr("Control=other.control"));

    const struct {
        const char* key;
        const char* value;
    } refused[] = {{"Timeout", "soon"}, {"Control", ""}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.key);
        KeyValues settings = w.deviceSettings(2);
        for (auto& [key, value] : settings)
            if (key == c.key) value = c.value;
        const auto error = w.setDeviceSettings(2, settings);
        ASSERT_NE(error, std::nullopt);
        EXPECT_THAT(*error, ::testing::HasSubstr(std::string("[Device Supply] ") + c.key));
        EXPECT_FALSE(w.isModified());
    }
    EXPECT_THAT(w.setDeviceSettings(2, {{"Colour", "red"}}), ::testing::Optional(::testing::HasSubstr("Colour")));
    EXPECT_EQ(file(), saved);
}

// The window leaves its devices' ports free: another program (here a line
// opened as `tavrix-host run` opens it) can take the sensor's port while the
// window is open and after a Tools command used it; a run that finds the
// port taken names the port, and leaves Configure Device greyed while no
// device is selected.
TEST_F(MethodEditorWindowTest, TheWindowHoldsNoPortOutsideARunAndARunNamesATakenPort) {
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    const std::string port = useTerminalAsSensorPort(terminal);
    ASSERT_FALSE(port.empty());

    MethodEditorWindow& w = openWindow();
    const auto takePort = [&port] {
        int error = 0;
        auto line = platform::openSerialLine(port, error);
        EXPECT_NE(line, nullptr) << port << ": " << std::strerror(error);
        return line;
    };
    takePort();
    answers->answerDialog([](QDialog&) { return 1; });
    w.toolsMenu()->actions().front()->trigger();
    takePort();

    {
        const auto taken = takePort();
        ASSERT_NE(taken, nullptr);
        ASSERT_TRUE(w.run());
        ASSERT_TRUE(QTest::qWaitFor([&w] { return !w.isRunning(); }, 60000));
        EXPECT_EQ(w.lastStatus(), kExitNoDevice);
        const std::string log = w.runLog()->toPlainText().toStdString();
        EXPECT_THAT(log, ::testing::HasSubstr("[Device Sensor] Port: cannot open " + port));
        EXPECT_THAT(log, ::testing::HasSubstr(std::strerror(EBUSY)));
        EXPECT_THAT(log, ::testing::HasSubstr("The port is held by "));
        EXPECT_THAT(log, ::testing::HasSubstr(" (process " + std::to_string(::getpid()) + ")"));
        EXPECT_EQ(w.deviceList()->currentRow(), -1);
        EXPECT_FALSE(w.configureButton()->isEnabled()) << "after a run, with no device selected";
    }
    takePort();
    window.reset();
    ::close(terminal);
}

}  // namespace
}  // namespace host
