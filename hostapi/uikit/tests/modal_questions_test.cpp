#include "uikit/modal_questions.h"

#include <gtest/gtest.h>

#include "uikit/string_resources.h"
#include "uikit/testing/scripted_answers.h"

namespace {

using uikit::testing::ScopedScriptedAnswers;

TEST(ModalQuestions, MessageBoxesOfWindowsAndOfWindowlessCodeReachTheAnswererWithTheirCaption) {
    ScopedScriptedAnswers answers;
    uikit::setAppDisplayName("Display Name");
    answers->answerMessageBox(platform::kIdRetry);
    answers->answerMessageBox(platform::kIdOk);
    EXPECT_EQ(uikit::messageBox("first", platform::kMbRetryCancel | platform::kMbIconQuestion), platform::kIdRetry);
    uikit::routePlatformMessageBoxes();
    EXPECT_EQ(platform::messageBox("from the device", "Device", platform::kMbOk), platform::kIdOk);
    // No answer left: Cancel, and the question is on record.
    EXPECT_EQ(uikit::messageBox("third"), platform::kIdCancel);
    platform::installMessageBoxHandler({});

    const auto asked = answers->messageBoxes();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].caption, "Display Name");
    EXPECT_EQ(asked[0].flags, platform::kMbRetryCancel | platform::kMbIconQuestion);
    EXPECT_EQ(asked[1].caption, "Device");
    EXPECT_EQ(asked[1].text, "from the device");
    EXPECT_EQ(answers->unexpected(), std::vector<std::string>{"message box: third"});
}

TEST(ModalQuestions, FileDialogAnswersComeInOrderAndAnUnscriptedOneIsACancel) {
    ScopedScriptedAnswers answers;
    answers->answerFileDialog("/tmp/a.txt");
    answers->answerFileDialog(std::nullopt);
    uikit::FileDialogQuestion q{nullptr, true, "txt", "Text Files (*.txt)|*.txt||", "", uikit::kOfnOverwritePrompt};
    EXPECT_EQ(uikit::fileDialog(q), "/tmp/a.txt");
    EXPECT_EQ(uikit::fileDialog(q), std::nullopt);
    EXPECT_EQ(uikit::fileDialog(q), std::nullopt);
    EXPECT_EQ(answers->fileDialogs().size(), 3u);
    EXPECT_EQ(answers->unexpected().size(), 1u);
}

TEST(ModalQuestions, PipeFiltersBecomeQtFilters) {
    const struct {
        const char* pipes;
        const char* qt;
    } cases[] = {
        {"Text Files (*.txt)|*.txt|All Files (*.*)|*.*||", "Text Files (*.txt);;All Files (*.*)"},
        {"Parameter File (*.dat)|*.dat||", "Parameter File (*.dat)"},
        {"Images|*.png;*.bmp||", "Images (*.png *.bmp)"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(uikit::qtFileFilter(c.pipes).toStdString(), c.qt) << c.pipes;
}

}  // namespace
