#include "uikit/modal_questions.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include <algorithm>
#include <string>

#include "uikit/browse_for_folder.h"
#include "uikit/message_box_window.h"
#include "uikit/string_resources.h"
#include "uikit/testing/scripted_answers.h"

namespace {

using uikit::testing::ScopedScriptedAnswers;

// Every box carries the application's name as caption, also one that
// library code asks with a caption of its own.
TEST(ModalQuestions, MessageBoxesOfWindowsAndOfWindowlessCodeReachTheAnswererWithTheApplicationsCaption) {
    ScopedScriptedAnswers answers;
    uikit::setAppDisplayName("Display Name");
    answers->answerMessageBox(platform::kIdRetry);
    answers->answerMessageBox(platform::kIdOk);
    EXPECT_EQ(uikit::messageBox("first", platform::kMbRetryCancel | platform::kMbIconQuestion), platform::kIdRetry);
    uikit::routePlatformMessageBoxes();
    EXPECT_EQ(platform::messageBox("from the device", "Device", platform::kMbOk), platform::kIdOk);
    // No answer left: Cancel, and the question is on record.
    EXPECT_EQ(uikit::messageBox("third"), platform::kIdCancel);
    uikit::setAppDisplayName("");  // no name yet: the library's caption stays
    platform::messageBox("before the name is known", "Device", platform::kMbOk);
    platform::installMessageBoxHandler({});

    const auto asked = answers->messageBoxes();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].caption, "Display Name");
    EXPECT_EQ(asked[0].flags, platform::kMbRetryCancel | platform::kMbIconQuestion);
    EXPECT_EQ(asked[1].caption, "Display Name");
    EXPECT_EQ(asked[1].text, "from the device");
    EXPECT_EQ(asked[3].caption, "Device");
    EXPECT_EQ(answers->unexpected(),
              (std::vector<std::string>{"message box: third", "message box: before the name is known"}));
}

// The window the user sees: buttons from left to right in the order the
// texts name them, each giving its answer, and wide enough for a title bar
// that shows a caption longer than the text whole.
TEST(ModalQuestions, TheBoxWindowOrdersItsButtonsAsNamedAndFitsItsCaption) {
    using namespace platform;
    const struct {
        unsigned flags;
        std::vector<int> leftToRight;
    } cases[] = {
        {kMbOk, {kIdOk}},
        {kMbOkCancel, {kIdOk, kIdCancel}},
        {kMbAbortRetryIgnore | kMbIconQuestion, {kIdAbort, kIdRetry, kIdIgnore}},
        {kMbYesNoCancel, {kIdYes, kIdNo, kIdCancel}},
        {kMbYesNo, {kIdYes, kIdNo}},
        {kMbRetryCancel | kMbIconInformation, {kIdRetry, kIdCancel}},
    };
    const std::string caption = "A caption much longer than the text of the box, as a program's full name can be";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        uikit::MessageBoxWindow box({nullptr, "x", caption, c.flags});
        box.show();
        QTest::qWait(10);
        std::vector<std::pair<int, int>> byPosition;
        for (int answer : c.leftToRight) {
            QAbstractButton* button = box.buttonOf(answer);
            ASSERT_NE(button, nullptr) << answer;
            byPosition.emplace_back(button->mapTo(&box, QPoint(0, 0)).x(), answer);
        }
        std::sort(byPosition.begin(), byPosition.end());
        std::vector<int> shown;
        for (const auto& entry : byPosition) shown.push_back(entry.second);
        EXPECT_EQ(shown, c.leftToRight);
        EXPECT_EQ(box.windowTitle().toStdString(), caption);
        // Beside the caption, the title bar holds the window's icon and three
        // buttons, each at least a line of text high and as wide, with gaps
        // and margins.
        const QFontMetrics text = box.fontMetrics();
        EXPECT_GE(box.width(), text.horizontalAdvance(QString::fromStdString(caption)) + 7 * text.height());
        box.buttonOf(c.leftToRight.back())->click();
        EXPECT_EQ(box.answer(), c.leftToRight.back());
    }
}

// A question whose buttons say what they do: its texts in place of the
// standard ones, the answers those of the standard buttons in their order;
// the answerer is given the texts too.
TEST(ModalQuestions, AQuestionsOwnButtonTextsReplaceTheStandardOnesAndKeepTheirAnswers) {
    using namespace platform;
    const std::vector<std::string> texts = {"Finish, then close", "Give up and close", "Keep working"};
    uikit::MessageBoxWindow box({nullptr, "x", "caption", kMbYesNoCancel, texts});
    const int answers[] = {kIdYes, kIdNo, kIdCancel};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        QAbstractButton* button = box.buttonOf(answers[i]);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text().toStdString(), texts[i]);
        button->click();
        EXPECT_EQ(box.answer(), answers[i]);
    }
    EXPECT_EQ(box.escapeButton(), box.buttonOf(kIdCancel)) << "Escape still answers Cancel";

    ScopedScriptedAnswers scripted;
    scripted->answerMessageBox(kIdNo);
    EXPECT_EQ(uikit::messageBox("question", kMbYesNoCancel, texts, nullptr), kIdNo);
    ASSERT_EQ(scripted->messageBoxes().size(), 1u);
    EXPECT_EQ(scripted->messageBoxes()[0].buttonTexts, texts);
}

// A box about a status window's step never covers that window: below it,
// else above, else beside it, and always on the screen.
TEST(ModalQuestions, ABoxAboutAStatusWindowLeavesItsTextInSight) {
    const QRect screen(0, 0, 1280, 800);
    const QSize box(300, 120);
    const struct {
        const char* name;
        QRect owner;
        QPoint expected;
    } cases[] = {
        {"below", {100, 100, 400, 200}, {100, 308}},
        {"above when there is no room below", {100, 600, 400, 150}, {100, 472}},
        {"right when neither fits", {100, 20, 400, 700}, {508, 20}},
        {"left when the right is taken", {900, 20, 350, 700}, {592, 20}},
        {"kept on the screen", {1100, 100, 400, 200}, {980, 308}},
        {"nothing fits: at the bottom", {0, 0, 1280, 800}, {0, 680}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint at = uikit::MessageBoxWindow::placeClearOf(c.owner, box, screen);
        EXPECT_EQ(at, c.expected);
        EXPECT_TRUE(screen.contains(QRect(at, box)));
        if (std::string(c.name) != "nothing fits: at the bottom") {
            EXPECT_FALSE(QRect(at, box).intersects(c.owner));
        }
    }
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

namespace {

// The folder chooser asks through the seam with its parent, start and title;
// a choice lands in the result text, a cancel leaves it as it was.
TEST(BrowseForFolder, AsksThroughTheSeamAndFillsTheResultOnlyWhenChosen) {
    ScopedScriptedAnswers answers;
    answers->answerFolderDialog(std::string("/srv/backups"));
    answers->answerFolderDialog(std::nullopt);
    QWidget parent;
    std::string result = "unchanged";
    uikit::BrowseForFolder chosen(&parent, "/home/start/", result, "Select Destination");
    EXPECT_EQ(chosen.execute(), 1);
    EXPECT_FALSE(chosen.cancelled());
    EXPECT_EQ(result, "/srv/backups");

    result = "unchanged";
    uikit::BrowseForFolder cancelled(nullptr, "", result, "Other");
    EXPECT_EQ(cancelled.execute(), 0);
    EXPECT_TRUE(cancelled.cancelled());
    EXPECT_EQ(result, "unchanged");

    const auto asked = answers->folderDialogs();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].owner, &parent);
    EXPECT_EQ(asked[0].initialFolder, "/home/start/");
    EXPECT_EQ(asked[0].title, "Select Destination");
    EXPECT_EQ(asked[1].title, "Other");
    EXPECT_TRUE(answers->unexpected().empty());
}

}  // namespace
