// The host's method window with the real brick: segment dialogs embedded,
// edits saved into the method file, the devices' dialogs, the Tools menu.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <memory>

#include "devkit/platform_services.h"
#include "method_editor_window.h"
#include "platform/testing/temp_dir.h"
#include "uikit/testing/scripted_answers.h"

namespace host {
namespace {

// The method the tests open has two devices, one variable and two segments in Segments order. The
// sensor's port does not exist, and the inline comment on Online's AbortOnError shows whether a
// changed line loses its comment.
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
    // Each test starts from a fresh copy of the method in its own temporary folder.
    void SetUp() override { methodPath = dir.write("edit.method", kMethod); }
    void TearDown() override {
        // The window goes first, so that the check of unexpected dialogs covers its whole life.
        window.reset();
        EXPECT_THAT(answers->unexpected(), ::testing::IsEmpty());
    }

    MethodEditorWindow& openWindow() {
        // Dropping the earlier window first means a reopened file is read as the last save left
        // it, with no second window over it.
        window.reset();
        auto opened = MethodEditorWindow::open(methodPath, TAVRIX_BRICK_PATH);
        if (auto* error = std::get_if<HostError>(&opened)) ADD_FAILURE() << error->message;
        window = std::move(std::get<std::unique_ptr<MethodEditorWindow>>(opened));
        window->show();
        return *window;
    }

    template <class T>
    T* segmentControl(int id) const {
        // Returns null both when no segment dialog is embedded and when the control with that id
        // is missing or of another type. This lets a test assert that another segment's control is
        // gone.
        return window->segmentDialog() ? dynamic_cast<T*>(window->segmentDialog()->control(id)) : nullptr;
    }

    testsupport::TempDir dir;
    std::string methodPath;
    uikit::testing::ScopedScriptedAnswers answers;
    std::unique_ptr<MethodEditorWindow> window;
};

TEST_F(MethodEditorWindowTest, SelectingASegmentEmbedsItsDialogShowingItsSettings) {
    MethodEditorWindow& w = openWindow();
    // Segments come in the order of the method's Segments key, and no dialog is embedded before
    // one is chosen.
    ASSERT_EQ(w.segmentList()->count(), 2);
    EXPECT_THAT(w.segmentList()->item(1)->text().toStdString(), ::testing::StartsWith("WriteCycleTime"));
    EXPECT_EQ(w.segmentDialog(), nullptr);

    w.selectSegment(1);
    ASSERT_NE(w.segmentDialog(), nullptr);
    EXPECT_FALSE(w.segmentDialog()->isWindow());
    EXPECT_TRUE(w.isAncestorOf(w.segmentDialog()));
    EXPECT_TRUE(w.segmentDialog()->isVisible());
    ASSERT_NE(segmentControl<QRadioButton>(1003), nullptr);  // Write
    // Mode=1 of WriteCycleTime shows as the checked Write button.
    EXPECT_TRUE(segmentControl<QRadioButton>(1003)->isChecked());

    // The list's own selection shows the other segment's dialog in its place.
    w.segmentList()->setCurrentRow(0);
    ASSERT_NE(segmentControl<QCheckBox>(1001), nullptr);  // the bring-online segment's Abort On Error
    EXPECT_TRUE(segmentControl<QCheckBox>(1001)->isChecked());
    // The write segment's dialog has been replaced, so its radio button is no longer found.
    EXPECT_EQ(segmentControl<QRadioButton>(1003), nullptr);
}

TEST_F(MethodEditorWindowTest, EditsAndTheProxyNameAreSavedIntoTheMethodFileAndReadBack) {
    MethodEditorWindow& w = openWindow();
    w.selectSegment(1);
    segmentControl<QRadioButton>(1002)->setChecked(true);  // Read
    // Switching away and back must not lose the unsaved Read choice; it is written with the save.
    w.selectSegment(0);                                     // the edit stays with its segment
    segmentControl<QCheckBox>(1001)->setChecked(false);

    ASSERT_EQ(w.deviceList()->count(), 2);
    // The scripted answer renames the proxy device and presses OK, so configureDevice runs a real
    // modal dialog without a user.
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
    // Each replacement asserts that its text is found, so a changed kMethod fails here rather than
    // comparing against a wrong expectation.
    auto replace = [&](const std::string& from, const std::string& to) {
        const auto at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    // Mode=0 is Read. The changed AbortOnError line loses its comment, and the new DisplayName
    // joins the proxy's section after its last key.
    replace("AbortOnError=1                 ; skip to the post-test part\n", "AbortOnError=0\n");
    replace("Mode=1\n", "Mode=0\n");
    replace("Class=TavrixAnalogProxyDevice\n", "Class=TavrixAnalogProxyDevice\nDisplayName=Rod 2\n");
    EXPECT_EQ(testsupport::TempDir::read(methodPath), expected);

    // Reopening reads the saved file back into fresh dialogs.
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

}  // namespace
}  // namespace host
