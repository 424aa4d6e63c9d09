// The firmware download view against the simulated sensor's bootloader.
#include "firmware_download_view.h"

#include <QMenu>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionProgressBar>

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
    // A fresh sensor on the port and the window closed over the last one:
    // for a table of cases that each start from the beginning.
    void startAgainWithAFreshSensor() {
        frame.reset();
        device->closePort();
        device.reset();
        platform::unregisterInProcessPort(kCom);
        model = std::make_shared<simulator::SensorModel>();
        line = simulator::registerSimulatedPort(kCom, model);
    }
    // Every message posted before now has been handled.
    bool waitForTheMessagesBefore() {
        frame->postStatusText("marker");
        return waitForStatus("marker");
    }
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
    EXPECT_EQ(status(), "Firmware downloaded successfully!");
    const std::vector<std::string> expected = {"0 of 8 bytes written (0.0%)", "5 of 8 bytes written (62.5%)",
                                               "Firmware downloaded successfully!"};
    EXPECT_EQ(shown(), expected);
    EXPECT_TRUE(lastLineSelected());
    EXPECT_EQ(view->progressBar()->maximum(), 8);
    EXPECT_EQ(view->progressBar()->value(), 8);
    EXPECT_EQ(view->progressBar()->text().toStdString(), "2 of 2 frames sent");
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
    EXPECT_EQ(status(), "Can not establish communications with sensor");
    EXPECT_EQ(view->progressBar()->text().toStdString(), "No frame sent");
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
    EXPECT_EQ(status(), "Warning! Error downloading firmware!");
    EXPECT_EQ(view->progressBar()->text().toStdString(), "Failed after 1 of 2 frames");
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
    EXPECT_TRUE(view->progressBar()->text().startsWith("Failed after ")) << view->progressBar()->text().toStdString();
    EXPECT_EQ(status(), failed);
    EXPECT_LT(view->progressBar()->value(), view->progressBar()->maximum());
    EXPECT_FALSE(frame->isDownloading());

    line.reconnect();
    ASSERT_TRUE(waitFor([&] { return frame->linkState() == kLinkIdle && statusText() == failed; }, 20000));
    EXPECT_EQ(frame->currentView(), kFirmwareViewIndex);
    EXPECT_EQ(frame->statusPanel()->ledState(), 0);
    EXPECT_EQ(shown().back(), failed);
}

// A repeat after a failure starts without the failure: the window's status
// line and LED say nothing of it once Download is clicked, and each end says
// its own outcome in the view's status line and the window's.
TEST_F(FirmwareDownloadViewTest, ARepeatStartsWithoutTheLastOutcomeAndEachEndSaysItsOwn) {
    openWithFirmwareFile(writeFirmware(longImageText(8)));
    simulator::FaultSettings refusing;
    refusing.nakFrames = {3};
    refusing.failFramesOnce = false;
    model->setFaults(refusing);
    const std::string failed = "Warning! Error downloading firmware!";
    clickDownload();
    ASSERT_TRUE(waitForEnd(failed));
    EXPECT_EQ(status(), failed);
    ASSERT_TRUE(waitForStatus(failed));
    EXPECT_EQ(frame->statusPanel()->ledState(), 0);

    model->setFaults({});
    clickDownload();
    ASSERT_TRUE(waitForStatus("Establish Communications"));
    EXPECT_EQ(status(), "Establish Communications");
    EXPECT_EQ(frame->statusPanel()->ledState(), -1) << "the LED is grey, not red";
    EXPECT_FALSE(frame->statusPanel()->isBlinking());
    ASSERT_TRUE(waitFor([&] {
        return status() == "Downloading firmware to sensor..." && statusText() == "Downloading firmware to sensor...";
    }));
    const std::string succeeded = "Firmware downloaded successfully!";
    ASSERT_TRUE(waitForEnd(succeeded));
    EXPECT_EQ(status(), succeeded);
    ASSERT_TRUE(waitForStatus(succeeded));
    EXPECT_EQ(frame->statusPanel()->ledState(), 1);
}

// Whether the progress bar shows `text` on one line, whole, in the room its
// style gives the label.
bool fitsTheBar(const QProgressBar* bar, const QString& text) {
    QStyleOptionProgressBar option;
    option.initFrom(bar);
    option.rect = bar->rect();
    option.textVisible = true;
    const QRect label = bar->style()->subElementRect(QStyle::SE_ProgressBarLabel, &option, bar);
    return bar->fontMetrics().horizontalAdvance(text) <= label.width() &&
           bar->fontMetrics().height() <= label.height();
}

// The bar says how many frames went and the time left, on one line that
// fits; at the end the time left is gone and the bar says how it ended. The
// longest texts it can hold (the largest image in 2-byte frames, hours left)
// fit as well.
TEST_F(FirmwareDownloadViewTest, TheProgressBarShowsFramesAndTimeLeftOnOneLineUntilTheEnd) {
    startLongDownload();
    QProgressBar* bar = view->progressBar();
    ASSERT_TRUE(waitFor([&] { return bar->text().contains("left"); }, 20000)) << bar->text().toStdString();
    const QString during = bar->text();
    const QRegularExpression framesAndTimeLeft(QStringLiteral("^\\d+ of 60 frames sent, \\d+:\\d\\d left$"));
    EXPECT_TRUE(framesAndTimeLeft.match(during).hasMatch()) << during.toStdString();
    EXPECT_TRUE(fitsTheBar(bar, during));
    ASSERT_TRUE(waitForEnd("Firmware downloaded successfully!"));
    EXPECT_EQ(bar->text().toStdString(), "60 of 60 frames sent");
    for (const char* longest : {"131072 of 131072 frames sent, 9:59:59 left", "Failed after 131071 of 131072 frames"})
        EXPECT_TRUE(fitsTheBar(bar, QString::fromLatin1(longest))) << longest;
}

// The burner tells each frame as the bootloader accepts it: the bar takes
// every frame's count of bytes, in order, none skipped, up to the whole image.
TEST_F(FirmwareDownloadViewTest, TheBarFollowsEveryFrameInOrder) {
    std::vector<int> values;
    startLongDownload();
    QObject::connect(view->progressBar(), &QProgressBar::valueChanged, view,
                     [&values](int value) { values.push_back(value); });
    ASSERT_TRUE(waitForEnd("Firmware downloaded successfully!"));
    std::vector<int> everyFrame;
    for (int bytes = 18; bytes <= 60 * 18; bytes += 18) everyFrame.push_back(bytes);
    EXPECT_EQ(values, everyFrame);
}

// Closing while the image is being sent would leave the sensor without
// firmware: the window asks first, saying how far the download got, and does
// what the answer says. Finishing closes once the whole image is in; giving
// up stops the download before its next frame and closes, the sensor left
// in its bootloader; keeping on working closes nothing.
TEST_F(FirmwareDownloadViewTest, ClosingDuringADownloadAsksFirstAndDoesWhatTheAnswerSays) {
    constexpr std::size_t kImageBytes = 60 * 18;
    const struct {
        const char* name;
        int answer;
        bool closes;
        const char* lastLine;
    } cases[] = {
        {"finish, then close", platform::kIdYes, true, "Firmware downloaded successfully!"},
        {"give up and close", platform::kIdNo, true, "Warning! Error downloading firmware!"},
        {"keep working", platform::kIdCancel, false, "Firmware downloaded successfully!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startLongDownload();
        ASSERT_TRUE(waitFor([&] { return view->progressBar()->value() > 0; }, 20000));
        auto asked = std::make_shared<std::vector<uikit::MessageBoxQuestion>>();
        answers->answerMessageBox([asked, answer = c.answer](const uikit::MessageBoxQuestion& q) {
            asked->push_back(q);
            return answer;
        });
        frame->close();  // as the window's close button does
        ASSERT_TRUE(waitFor([&] { return !asked->empty(); }));
        const uikit::MessageBoxQuestion& q = asked->front();
        EXPECT_TRUE(QRegularExpression(QStringLiteral(
                        "^A firmware download is in progress \\(\\d+ of 60 frames sent\\)\\. Closing now leaves "
                        "the sensor without firmware until a new download\\."))
                        .match(QString::fromStdString(q.text))
                        .hasMatch())
            << q.text;
        EXPECT_EQ(q.flags, platform::kMbYesNoCancel | platform::kMbIconWarning);
        EXPECT_EQ(q.buttonTexts,
                  (std::vector<std::string>{"&Finish, then close", "&Give up and close", "&Keep working"}));

        int downloadingAtClose = -1;
        if (c.closes) {
            ASSERT_TRUE(waitFor(
                [&] {
                    if (frame->isClosed() && downloadingAtClose < 0) downloadingAtClose = frame->isDownloading();
                    return frame->isClosed();
                },
                20000));
            EXPECT_EQ(downloadingAtClose, 0) << "the window closed once the download had ended";
        } else {
            ASSERT_TRUE(waitForEnd(c.lastLine));
            ASSERT_TRUE(waitForTheMessagesBefore());
            EXPECT_FALSE(frame->isClosed());
        }
        ASSERT_FALSE(shown().empty());
        EXPECT_EQ(shown().back(), c.lastLine);
        EXPECT_EQ(asked->size(), 1u);
        if (c.answer == platform::kIdNo) {
            EXPECT_LT(model->receivedImage().size(), kImageBytes);
            EXPECT_TRUE(model->inBootloader());
            const auto lines = shown();
            EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.rfind("Download abandoned after ", 0) == 0; }),
                      lines.end());
        } else {
            EXPECT_EQ(model->receivedImage().size(), kImageBytes);
        }
        startAgainWithAFreshSensor();
    }
}

// A close while the sensor is still being brought online asks nothing: no
// byte has gone to the bootloader, and the view's sequence ends with the
// close, so that none follows.
TEST_F(FirmwareDownloadViewTest, ClosingBeforeTheImageIsSentEndsTheSequenceWithoutAsking) {
    openWithFirmwareFile(writeFirmware(kTinyImageText));
    model->clearFramesReceived();
    clickDownload();
    ASSERT_TRUE(view->isDownloading());
    frame->close();
    ASSERT_TRUE(waitFor([&] { return frame->isClosed(); }));
    EXPECT_FALSE(view->isDownloading());
    EXPECT_FALSE(view->isRequestPending());
    EXPECT_TRUE(answers->messageBoxTexts().empty());
    // The bring-online under way ends on the device; nothing comes after it.
    sensorlink::BlockingRequester(device->requestRunner()).run(sensorlink::DeviceRequest::read(0x1D));
    ASSERT_TRUE(waitForTheMessagesBefore());
    const auto requests = heard(*model);
    EXPECT_EQ(requests, (std::vector<std::string>{"B", "G1D"})) << "the bring-online and the read above, no release";
    EXPECT_FALSE(enterBootloaderHeard());
}

}  // namespace
}  // namespace fieldsetup::testing
