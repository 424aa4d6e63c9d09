// The host's method window with the real brick: segment dialogs embedded,
// edits saved into the method file, the devices' dialogs, the Tools menu;
// nothing lost on closing or to another writer; segments, devices and
// variables added, removed and moved; a run stopped from the window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "devkit/platform_services.h"
#include "method_editor_window.h"
#include "platform/testing/temp_dir.h"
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
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const std::string port = ::ptsname(terminal);
    std::string text = kMethod;
    text.replace(text.find("no-such-port"), 12, port);
    methodPath = dir.write("edit.method", text);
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

}  // namespace
}  // namespace host
