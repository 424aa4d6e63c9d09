// The communications log view: refresh, clear and save.
#include "communications_log_view.h"

#include <fstream>
#include <sstream>

#include "field_setup_fixture.h"

namespace fieldsetup::testing {
namespace {

// Reads the whole file in binary mode so "\r\n" line ends compare as written; a file that cannot
// be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class CommunicationsLogViewTest : public FieldSetupTest {
protected:
    // Each test starts with the main window open and view 4, the communications log view,
    // selected.
    void SetUp() override {
        FieldSetupTest::SetUp();
        openMainWindow();
        frame->selectView(4);
        view = static_cast<CommunicationsLogView*>(frame->view(4));
    }
    // Gives the list's texts top to bottom, in the same form log->snapshot() returns, so the two
    // compare directly.
    std::vector<std::string> shown() const {
        std::vector<std::string> lines;
        for (int i = 0; i < view->logLines()->count(); ++i) lines.push_back(view->logLines()->item(i)->text().toStdString());
        return lines;
    }
    QPushButton* button(int id) const { return static_cast<QPushButton*>(view->control(id)); }
    CommunicationsLogView* view = nullptr;
};

TEST_F(CommunicationsLogViewTest, ARefreshAddsOnlyTheLinesLoggedSince) {
    auto* log = device->getCommunicationsLog();
    EXPECT_EQ(shown(), log->snapshot());
    EXPECT_EQ(button(CommunicationsLogView::kClearButtonId)->text().toStdString(), "Clear Contents");
    EXPECT_EQ(button(CommunicationsLogView::kSaveButtonId)->text().toStdString(), "Save To Disk");
    // Altering the first shown line proves that a refresh appends new lines instead of rebuilding
    // the list from the log.
    view->logLines()->item(0)->setText("kept as shown");  // lines already shown are not touched
    const auto before = shown().size();
    log->append("a line logged since");
    command(kCmdRefresh);
    // Gives the refresh command 50 ms to run before the list is counted.
    QTest::qWait(50);
    ASSERT_EQ(shown().size(), before + 1);
    EXPECT_EQ(shown().back(), "a line logged since");
    EXPECT_EQ(shown().front(), "kept as shown");
    // With the log emptied it holds fewer lines than the list, so a refresh must add nothing and
    // leave the list as it was.
    log->clear();  // fewer lines than shown: nothing to add
    command(kCmdRefresh);
    QTest::qWait(50);
    EXPECT_EQ(shown().size(), before + 1);
}

TEST_F(CommunicationsLogViewTest, TheListKeepsTheLatestLinesTheDeviceKeeps) {
    auto* log = device->getCommunicationsLog();
    EXPECT_EQ(log->capacity(), TavrixAnalogSerialDevice::kCommunicationsLogLines);
    log->setCapacity(5);
    for (int i = 0; i < 8; ++i) log->append("line " + std::to_string(i));
    command(kCmdRefresh);
    ASSERT_TRUE(waitFor([&] { return shown().back() == "line 7"; }));
    EXPECT_EQ(shown(), log->snapshot());
    EXPECT_EQ(shown().size(), 5u);
    log->append("line 8");
    command(kCmdRefresh);
    ASSERT_TRUE(waitFor([&] { return shown().back() == "line 8"; }));
    EXPECT_EQ(shown(), log->snapshot());
}

TEST_F(CommunicationsLogViewTest, ClearEmptiesTheDevicesLogAndTheList) {
    QTest::mouseClick(button(CommunicationsLogView::kClearButtonId), Qt::LeftButton);
    EXPECT_EQ(device->getCommunicationsLog()->size(), 0u);
    EXPECT_TRUE(shown().empty());
}

TEST_F(CommunicationsLogViewTest, SaveWritesExactlyWhatTheListShows) {
    const std::string path = folder.file("log.txt");
    // This line is logged after the last refresh, so it is not in the list and must not reach the
    // file.
    device->getCommunicationsLog()->append("logged after the refresh");
    answers->answerFileDialog(path);
    QTest::mouseClick(button(CommunicationsLogView::kSaveButtonId), Qt::LeftButton);
    std::string expected;
    // The file must hold each shown line ended by "\r\n", and nothing else.
    for (const auto& line : shown()) expected += line + "\r\n";
    EXPECT_EQ(readFile(path), expected);
    EXPECT_EQ(readFile(path).find("logged after the refresh"), std::string::npos);
    // The save question: .txt default extension, a text-or-all filter, read-only hidden and
    // overwrite prompted.
    const auto question = answers->fileDialogs().back();
    EXPECT_TRUE(question.save);
    EXPECT_EQ(question.defaultExtension, "txt");
    EXPECT_EQ(question.filter, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||");
    EXPECT_EQ(question.options, uikit::kOfnHideReadOnly | uikit::kOfnOverwritePrompt);

    // An empty list makes an empty file; a cancelled dialog writes nothing.
    QTest::mouseClick(button(CommunicationsLogView::kClearButtonId), Qt::LeftButton);
    // After Clear the list is empty, so this save writes an empty file over the earlier one.
    answers->answerFileDialog(path);
    QTest::mouseClick(button(CommunicationsLogView::kSaveButtonId), Qt::LeftButton);
    EXPECT_EQ(readFile(path), "");
    // A cancelled dialog must neither write nor report; no save in this test may have shown a
    // message box.
    answers->answerFileDialog(std::nullopt);
    QTest::mouseClick(button(CommunicationsLogView::kSaveButtonId), Qt::LeftButton);
    EXPECT_TRUE(answers->messageBoxes().empty());
}

TEST_F(CommunicationsLogViewTest, AFileThatCannotBeOpenedIsReportedWithItsPathAndError) {
    // A path inside a folder that does not exist, so opening it fails.
    const std::string path = folder.file("missing-folder/log.txt");
    answers->answerFileDialog(path);
    answers->answerMessageBox(platform::kIdOk);
    QTest::mouseClick(button(CommunicationsLogView::kSaveButtonId), Qt::LeftButton);
    EXPECT_EQ(answers->messageBoxTexts(),
              std::vector<std::string>{"Unable to open file '" + path + "'. Error = 2."});
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The buttons stand beside the list, clear of it and of each other, and show
// their whole texts, at the usual window sizes.
TEST_F(CommunicationsLogViewTest, TheButtonsStandBesideTheListAtEveryWindowSize) {
    // At four common window sizes the view must fill its host's place, and the buttons must sit
    // right of the list, apart from each other and inside the view.
    for (const QSize size : {QSize(800, 600), QSize(1024, 768), QSize(1280, 1024), QSize(1920, 1080)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        frame->resize(size);
        QTest::qWait(20);
        const QRect list = view->logLines()->geometry();
        const QRect clear = button(CommunicationsLogView::kClearButtonId)->geometry();
        const QRect save = button(CommunicationsLogView::kSaveButtonId)->geometry();
        EXPECT_EQ(frame->viewHost(4)->geometry(), frame->viewRect());
        EXPECT_EQ(view->size(), frame->viewRect().size()) << "the view fills its place";
        EXPECT_FALSE(clear.intersects(list));
        EXPECT_FALSE(save.intersects(list));
        EXPECT_FALSE(clear.intersects(save));
        EXPECT_GT(clear.left(), list.right());
        EXPECT_LE(save.right(), view->width()) << "inside the view";
        for (QPushButton* b : {button(CommunicationsLogView::kClearButtonId), button(CommunicationsLogView::kSaveButtonId)}) {
            // A button at least as large as its size hint shows its whole text.
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
            EXPECT_GE(b->height(), b->sizeHint().height()) << b->text().toStdString();
        }
    }
}

}  // namespace
}  // namespace fieldsetup::testing
