// The firmware download view against the simulated sensor's bootloader.
#include "firmware_download_view.h"

#include <QStyle>
#include <QStyleOptionFrame>
#include <QMenu>

#include <algorithm>
#include <fstream>

#include "field_setup_fixture.h"
#include "sensorlink/field_catalogue.h"

namespace fieldsetup::testing {
namespace {

// Two frames: 3 bytes and 1 byte behind their length bytes.
const std::string kTinyImageText = "00 03 A1 B2 C3\n00 01 7F\n";
const std::vector<uint8_t> kTinyImage = {0x00, 0x03, 0xA1, 0xB2, 0xC3, 0x00, 0x01, 0x7F};
constexpr int kFirmwareViewIndex = 7;

class FirmwareDownloadViewTest : public FieldSetupTest {
protected:
    void TearDown() override {
        FieldSetupTest::TearDown();
        ::unsetenv("VELMOR_REGISTRY");
    }
    // The registry names `firmwarePath`; then the window opens on the view.
    void openWithFirmwareFile(const std::string& firmwarePath) {
        const std::string registry = folder.file("registry.ini");
        std::ofstream(registry) << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\Tavrix Analog Field Setup]\n"
                                << "FirmwareFileName=" << firmwarePath << "\n";
        ::setenv("VELMOR_REGISTRY", registry.c_str(), 1);
        openMainWindow();
        ASSERT_TRUE(waitFor([&] { return !frame->isBusy(); }));
        frame->selectView(kFirmwareViewIndex);
        view = static_cast<FirmwareDownloadView*>(frame->view(kFirmwareViewIndex));
    }
    std::string writeFirmware(const std::string& text) {
        const std::string path = folder.file("firmware.hex");
        std::ofstream(path) << text;
        return path;
    }
    std::vector<std::string> shown() const {
        std::vector<std::string> lines;
        for (int i = 0; i < view->messageList()->count(); ++i)
            lines.push_back(view->messageList()->item(i)->text().toStdString());
        return lines;
    }
    std::string status() const { return view->statusEdit()->text().toStdString(); }
    void clickDownload() { QTest::mouseClick(view->downloadButton(), Qt::LeftButton); }
    // Waits until the last line is `text` and the window is no longer busy.
    bool waitForEnd(const std::string& text) {
        return waitFor([&] { return !frame->isBusy() && !shown().empty() && shown().back() == text; }, 20000);
    }
    void startLongDownload();
    bool lastLineSelected() const { return view->messageList()->currentRow() == view->messageList()->count() - 1; }
    bool enterBootloaderHeard() const {
        char set[4];
        std::snprintf(set, sizeof set, "S%02X", sensorlink::field::kEnterBootloader);
        const auto requests = heard(*model);
        return std::find(requests.begin(), requests.end(), set) != requests.end();
    }

    FirmwareDownloadView* view = nullptr;
};

TEST_F(FirmwareDownloadViewTest, DownloadSendsTheFilesImageAndShowsTheBurnersMessagesThenTheResult) {
    const std::string path = writeFirmware(kTinyImageText);
    openWithFirmwareFile(path);
    EXPECT_EQ(view->downloadButton()->text().toStdString(), "Download Firmware");
    EXPECT_EQ(status(), "Click Download button to begin");
    ASSERT_TRUE(view->downloadButton()->isEnabled());

    clickDownload();
    EXPECT_EQ(status(), "Establish Communications");
    EXPECT_TRUE(waitFor([&] { return frame->isBusy(); }));
    ASSERT_TRUE(waitForEnd("Firmware downloaded successfully!")) << ::testing::PrintToString(shown()) << status();
    EXPECT_EQ(model->receivedImage(), kTinyImage);
    EXPECT_EQ(status(), "Downloading firmware to sensor...");
    const std::vector<std::string> expected = {"0 of 8 bytes written (0.0%)", "5 of 8 bytes written (62.5%)",
                                               "Firmware downloaded successfully!"};
    EXPECT_EQ(shown(), expected);
    EXPECT_TRUE(lastLineSelected());
    EXPECT_EQ(view->progressBar()->maximum(), 8);
    EXPECT_EQ(view->progressBar()->value(), 8);
    EXPECT_TRUE(view->progressBar()->text().startsWith("8 of 8 bytes")) << view->progressBar()->text().toStdString();
    EXPECT_EQ(view->progressBar()->geometry().top(), view->messageList()->geometry().bottom() + 1);

    // A second download starts with an empty list.
    clickDownload();
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(view->progressBar()->value(), 0);
    ASSERT_TRUE(waitForEnd("Firmware downloaded successfully!"));
    EXPECT_EQ(shown(), expected);
    EXPECT_EQ(model->receivedImage(), kTinyImage);
}

TEST_F(FirmwareDownloadViewTest, WithoutAFirmwareFileDownloadStaysDisabled) {
    for (const std::string& named : {std::string(), folder.file("missing.hex"), folder.path()}) {
        SCOPED_TRACE("FirmwareFileName=" + named);
        openWithFirmwareFile(named);
        EXPECT_EQ(status(), "No firmware files found");
        EXPECT_FALSE(view->downloadButton()->isEnabled());
        frame.reset();
    }
}

TEST_F(FirmwareDownloadViewTest, ASensorThatStaysSilentEndsWithTheCommunicationsMessage) {
    openWithFirmwareFile(writeFirmware(kTinyImageText));
    model->clearFramesReceived();
    simulator::FaultSettings silent;
    silent.silent = true;
    model->setFaults(silent);
    clickDownload();
    ASSERT_TRUE(waitForEnd("Can not establish communications with sensor"));
    EXPECT_EQ(shown(), std::vector<std::string>{"Can not establish communications with sensor"});
    EXPECT_TRUE(lastLineSelected());
    EXPECT_EQ(status(), "Click Download button to begin");
    EXPECT_FALSE(enterBootloaderHeard());
    EXPECT_TRUE(model->receivedImage().empty());
}

TEST_F(FirmwareDownloadViewTest, AFrameTheBootloaderRefusesEndsWithTheWarning) {
    openWithFirmwareFile(writeFirmware(kTinyImageText));
    simulator::FaultSettings refusing;
    refusing.nakFrames = {2};
    refusing.failFramesOnce = false;
    model->setFaults(refusing);
    clickDownload();
    ASSERT_TRUE(waitForEnd("Warning! Error downloading firmware!"));
    const auto lines = shown();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 2], "Retries exceeded");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Invalid write frame response of $15"), 4);
    EXPECT_TRUE(lastLineSelected());
    EXPECT_EQ(model->receivedImage(), std::vector<uint8_t>(kTinyImage.begin(), kTinyImage.begin() + 5));
}

TEST_F(FirmwareDownloadViewTest, AnImageOfBrokenFramesIsRefusedWithItsReasonBeforeTheBootloader) {
    const std::string path = writeFirmware("00 03 A1 B2 C3\n00 04 7F\n");
    openWithFirmwareFile(path);
    model->clearFramesReceived();
    clickDownload();
    ASSERT_TRUE(waitForEnd("Warning! Error downloading firmware!"));
    const std::vector<std::string> expected = {
        "Firmware file '" + path + "' refused: the frame at offset 5 announces 4 bytes, but the image ends 1 bytes "
        "later; the sensor was not sent into its bootloader",
        "Warning! Error downloading firmware!"};
    EXPECT_EQ(shown(), expected);
    EXPECT_FALSE(enterBootloaderHeard());
    EXPECT_FALSE(model->inBootloader());
}

// Whether a line edit shows `text` whole, measured as the edit lays out its
// text: inside the style's contents rectangle, less its own side margins.
bool showsWhole(const QLineEdit* edit, const QString& text) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect contents =
        edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).marginsRemoved(edit->textMargins());
    constexpr int kSideMargin = 2;
    return edit->fontMetrics().horizontalAdvance(text) <= contents.width() - 2 * kSideMargin;
}

// Every text the status line can hold shows whole, the button's too, and no
// control lies over another.
TEST_F(FirmwareDownloadViewTest, TheStatusLineAndTheButtonShowTheirTextsWholeBesideTheList) {
    openWithFirmwareFile(writeFirmware(kTinyImageText));
    for (const char* text : {"Click Download button to begin", "No firmware files found", "Establish Communications",
                             "Downloading firmware to sensor..."})
        EXPECT_TRUE(showsWhole(view->statusEdit(), text)) << text;
    EXPECT_LE(view->downloadButton()->sizeHint().width(), view->downloadButton()->width());
    const QWidget* controls[] = {view->messageList(), view->progressBar(), view->statusEdit(), view->downloadButton()};
    for (const QWidget* a : controls) {
        for (const QWidget* b : controls) {
            if (a == b) continue;
            EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                << a->metaObject()->className() << " / " << b->metaObject()->className();
        }
    }
}

// An image of `frames` frames of 16 bytes each.
std::string longImageText(int frames) {
    std::string text;
    for (int f = 0; f < frames; ++f) {
        text += "00 10";
        for (int b = 0; b < 16; ++b) text += " " + std::to_string(10 + (f + b) % 80);
        text += "\n";
    }
    return text;
}

// Starts the download of an image long enough on the line to act while it
// is sent.
void FirmwareDownloadViewTest::startLongDownload() {
    openWithFirmwareFile(writeFirmware(longImageText(60)));
    simulator::FaultSettings slow;
    slow.replyDelayMs = 20;
    model->setFaults(slow);
    clickDownload();
}

// While a download runs nothing else may ask the sensor: the menu greys
// every such command, and one that comes another way is refused. The
// download ends with its line, in the list and in the status line, and the
// LED says how it went.
TEST_F(FirmwareDownloadViewTest, WhileADownloadRunsNothingElseStartsAndItEndsWithItsLine) {
    startLongDownload();
    ASSERT_TRUE(waitFor([&] { return status() == "Downloading firmware to sensor..."; }));
    EXPECT_TRUE(frame->isDownloading());
    const auto enabled = [&](int id) {
        QAction* action = frame->menu()->findCommand(id);
        frame->updateMenuState(qobject_cast<QMenu*>(action->parent()));
        return action->isEnabled();
    };
    for (int id : {kCmdSelectPort, kCmdEstablishCommunications, kCmdRefresh, kCmdInches, kCmdEnglish, kCmdBackupToFile,
                   kCmdRestoreFromFile, kCmdResetToFactoryDefaults, kCmdSetAsFactoryDefaults, kCmdDacCalibration})
        EXPECT_FALSE(enabled(id)) << id;
    for (int id : {kCmdToggleAutoReattempt, kCmdVersionInformation}) EXPECT_TRUE(enabled(id)) << id;

    const auto heardBefore = heard(*model).size();
    command(kCmdEstablishCommunications);  // as a key or another program would send it
    command(kCmdRefresh);
    ASSERT_TRUE(waitForEnd("Firmware downloaded successfully!")) << ::testing::PrintToString(shown());
    const auto after = heard(*model);
    EXPECT_EQ(std::count(after.begin() + static_cast<long>(heardBefore), after.end(), "B"), 0)
        << "nothing brought the sensor online during the download";
    EXPECT_TRUE(waitForStatus("Firmware downloaded successfully!"));
    EXPECT_EQ(frame->statusPanel()->ledState(), 1);
    EXPECT_FALSE(frame->isDownloading());
    EXPECT_TRUE(enabled(kCmdEstablishCommunications));
}

// The line goes in the middle of a download: the list, the progress bar and
// the status line say that the download failed, and once the line is back
// the window stays on the view and says it again.
TEST_F(FirmwareDownloadViewTest, ALineLostMidDownloadEndsItAsFailedEverywhere) {
    startLongDownload();
    ASSERT_TRUE(waitFor([&] { return view->progressBar()->value() > 0; }, 20000));
    line.disconnect();
    const std::string failed = "Warning! Error downloading firmware!";
    ASSERT_TRUE(waitForStatus(failed));
    ASSERT_FALSE(shown().empty());
    EXPECT_EQ(shown().back(), failed);
    EXPECT_TRUE(view->progressBar()->text().endsWith(QString::fromStdString(failed)))
        << view->progressBar()->text().toStdString();
    EXPECT_LT(view->progressBar()->value(), view->progressBar()->maximum());
    EXPECT_FALSE(frame->isDownloading());

    line.reconnect();
    ASSERT_TRUE(waitFor([&] { return frame->linkState() == kLinkIdle && statusText() == failed; }, 20000));
    EXPECT_EQ(frame->currentView(), kFirmwareViewIndex);
    EXPECT_EQ(frame->statusPanel()->ledState(), 0);
    EXPECT_EQ(shown().back(), failed);
}

}  // namespace
}  // namespace fieldsetup::testing
