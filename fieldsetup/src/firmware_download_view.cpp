#include "firmware_download_view.h"

#include <glob.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "basekit/registry_config.h"
#include "language/string_ids.h"
#include "main_frame.h"
#include "plain_line_delegate.h"
#include "program_values.h"
#include "sensorlink/field_catalogue.h"
#include "platform/text_format.h"
#include "uikit/message_event.h"
#include "uikit/modal_questions.h"
#include "uikit/string_resources.h"
#include "window_messages.h"

namespace fieldsetup {
namespace text = language::text;

namespace {

constexpr int kBringOnlineAttempts = 3;
constexpr const char* kCloseQuestion =
    "A firmware download is in progress (%s). Closing now leaves the sensor without firmware until a new "
    "download.\n\n"
    "Finish, then close: the download is finished first, then the program closes.\n"
    "Give up and close: the download stops before its next frame and the program closes; the sensor stays "
    "without firmware.\n"
    "Keep working: the download goes on and the program stays open.";
const std::vector<std::string> kCloseAnswers = {"&Finish, then close", "&Give up and close", "&Keep working"};
constexpr const char* kClosingAfterDownload = "The program closes once the firmware download has ended";
constexpr const char* kClosingAfterGivingUp =
    "The firmware download is given up; the program closes once it has stopped";

// How far the download got: "20 of 48 frames sent", or before the image is
// known (the sensor is being sent into its bootloader) what happens then.
std::string framesSentText(const std::optional<sensorlink::FirmwareProgress>& progress) {
    if (!progress || progress->imageSize == 0) return "the sensor is being sent into its bootloader";
    return platform::formatTextOf("%d of %d frames sent", progress->framesWritten, progress->frameCount);
}

sensorlink::FirmwareProgress progressOf(const FirmwareBurner& burner) {
    return {burner.bytesWritten(), burner.imageSize(), burner.framesWritten(), burner.frameCount()};
}

// "0:08 left", "1:02:03 left".
QString timeLeftText(long seconds) {
    const auto two = [](long n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (seconds < 3600) return QStringLiteral("%1:%2 left").arg(seconds / 60).arg(two(seconds % 60));
    return QStringLiteral("%1:%2:%3 left").arg(seconds / 3600).arg(two(seconds / 60 % 60)).arg(two(seconds % 60));
}

// DLG_DORVA_DOWNLOAD_FIRMWARE: the message list, with the status line and the
// Download button beside it, each wide enough for its texts in the
// platform's proportional font, which runs wider than the average character
// width that dialog units are counted in.
class FirmwareDownloadTemplate : public uikit::DialogTemplate {
public:
    const char* name() const override { return "DLG_DORVA_DOWNLOAD_FIRMWARE"; }
    QSize sizeInDialogUnits() const override { return {432, 307}; }
    void build(uikit::BaseDialog& d) const override {
        auto* list = new QListWidget;
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Every line is one line of text: the list lays out a new line
        // without measuring all the lines before it again, and draws its
        // lines as plain text.
        list->setUniformItemSizes(true);
        list->setItemDelegate(new PlainLineDelegate(list));
        d.addControl(FirmwareDownloadView::kMessageListId, list, {7, 7, 250, 293});
        auto* status = new QLineEdit;
        status->setReadOnly(true);
        d.addControl(FirmwareDownloadView::kStatusEditId, status, {265, 7, 160, 14});
        d.addControl(FirmwareDownloadView::kDownloadButtonId, new QPushButton, {265, 25, 95, 14});
    }
};

const FirmwareDownloadTemplate firmwareDownloadTemplate;

std::string firmwarePathFromRegistry() {
    RegistryConfig registry;
    if (registry.setStorage(kRegistryKey, 0) != 1) return {};
    return registry.getValue("FirmwareFileName", "");
}

}  // namespace

bool firmwareFileFound(const std::string& path) {
    if (path.empty()) return false;
    glob_t matches{};
    bool found = false;
    if (::glob(path.c_str(), GLOB_NOSORT, nullptr, &matches) == 0 && matches.gl_pathc > 0) {
        std::error_code error;
        found = std::filesystem::is_regular_file(matches.gl_pathv[0], error);
    }
    ::globfree(&matches);
    return found;
}

FirmwareDownloadView::FirmwareDownloadView(MainFrame* mainWindow_, TavrixAnalogSerialDevice* device_)
    : SensorView(mainWindow_, device_, &firmwareDownloadTemplate),
      firmwarePath_(firmwarePathFromRegistry()),
      burnerMessages(device_->getFirmwareBurnerMessages()) {
    post_ = uikit::threadPosterFor(this);
}

FirmwareDownloadView::~FirmwareDownloadView() { releaseWatch(); }

std::shared_ptr<sensorlink::DownloadWatch> FirmwareDownloadView::watchDownload() {
    releaseWatch();
    const std::uint64_t number = ++watchNumber_;
    // Called on the worker thread: each only posts, and nothing is posted
    // once the watch is let go (releaseWatch waits for a post under way).
    sensorlink::FirmwareObserver observer;
    observer.progress = [post = post_, this, number](const sensorlink::FirmwareProgress& progress) {
        post([this, number, progress] {
            if (number == watchNumber_ && watch_) showProgress(progress);
        });
    };
    observer.message = [post = post_, this, number](const std::string&) {
        // The list holds the line already: the view takes every line it has
        // not shown, so the lines stay in order whatever came first.
        post([this, number] {
            if (number == watchNumber_ && watch_) appendNewBurnerMessages();
        });
    };
    watch_ = std::make_shared<sensorlink::DownloadWatch>(std::move(observer));
    return watch_;
}

void FirmwareDownloadView::releaseWatch() {
    if (watch_) watch_->detach();
    watch_.reset();
}

void FirmwareDownloadView::setupTranslationMap() { addToTranslationMap(kDownloadButtonId, text::kDownloadFirmware); }

void FirmwareDownloadView::DoDataExchange() {
    getControl(messageList_, kMessageListId);
    getControl(statusEdit_, kStatusEditId);
    getControl(downloadButton_, kDownloadButtonId);
}

int FirmwareDownloadView::OnInitDialog() {
    SensorView::OnInitDialog();
    if (downloadButton_ != nullptr)
        connect(downloadButton_, &QPushButton::clicked, this, [this] { startDownload(); });
    progressBar_ = new QProgressBar(this);
    clearProgress();
    placeProgressBar();
    return 1;
}

void FirmwareDownloadView::getCurrentValues() {
    const bool found = firmwareFileFound(firmwarePath_);
    showStatus(found ? text::kClickDownloadToBegin : text::kNoFirmwareFiles);
    downloadButton_->setEnabled(found);
}

void FirmwareDownloadView::startDownload() {
    if (running_) return;
    running_ = true;
    postBusy(1);
    phase = Phase::BringingOnline;
    closeAfter_ = CloseAfter::Nothing;
    // The outcome of the download before is over: the status line and the
    // LED say nothing of it any more.
    sayPhase(text::kEstablishCommunications);
    postResult(kResultNone);
    // The list's indexes count on through the clear that begins the
    // download: the lines of this one come from here on.
    messagesShown = burnerMessages->endIndex();
    messageList_->clear();
    clearProgress();
    told_.reset();
    bringOnline(kBringOnlineAttempts);
}

void FirmwareDownloadView::onRequestComplete(int result) {
    if (!running_) return;
    if (phase == Phase::BringingOnline && result == 1) {
        phase = Phase::ReleasingSecurity;
        writeField(sensorlink::field::kSecurityRelease, sensorlink::kSecurityReleaseCode);
        return;
    }
    if (phase == Phase::ReleasingSecurity && result == 1) {
        phase = Phase::Downloading;
        sayPhase(text::kDownloadingFirmware);
        downloadFirmware(firmwarePath_, watchDownload());
        return;
    }
    postBusy(0);
    if (phase != Phase::Downloading) {
        endWith(text::kCannotEstablish, 0);
        return;
    }
    endWith(result == 1 ? text::kFirmwareDownloaded : text::kFirmwareDownloadFailed, result == 1 ? 1 : 0);
}

bool FirmwareDownloadView::letsWindowClose() {
    if (!running_) return true;
    if (phase != Phase::Downloading) {
        // Nothing has gone to the bootloader yet, and nothing will: the
        // sequence ends here (a close that cycles the power first keeps the
        // window a while) and the sensor keeps its firmware.
        abandonRequest();
        running_ = false;
        postBusy(0);
        return true;
    }
    // A question is open already, or the download is being given up and
    // the close follows its end.
    if (askingAboutClose_ || closeAfter_ == CloseAfter::GivingUp) return false;
    askingAboutClose_ = true;
    const int answer = uikit::messageBox(
        platform::formatTextOf(kCloseQuestion, framesSentText(told_)),
        platform::kMbYesNoCancel | platform::kMbIconWarning, kCloseAnswers, mainWindow);
    askingAboutClose_ = false;
    if (answer != platform::kIdYes && answer != platform::kIdNo) {
        closeAfter_ = CloseAfter::Nothing;
        return false;
    }
    // It may have ended while the question was open.
    if (!running_) return true;
    closeAfter_ = answer == platform::kIdYes ? CloseAfter::Finishing : CloseAfter::GivingUp;
    // The watch belongs to the download's request: the cancel holds even
    // when the worker has not begun the download yet.
    if (closeAfter_ == CloseAfter::GivingUp && watch_) watch_->cancel();
    mainWindow->postStatusText(closeAfter_ == CloseAfter::GivingUp ? kClosingAfterGivingUp : kClosingAfterDownload);
    return false;
}

void FirmwareDownloadView::clearValues() {
    if (!running_) return;
    // The view's request is given up with the line: nothing else will end
    // the download, and the user must learn that it did not get through.
    // The window ends the busy phase of the sequence it cut short.
    endWith(phase == Phase::Downloading ? text::kFirmwareDownloadFailed : text::kCannotEstablish, 0);
    // Once communications are established anew the window comes back to
    // this view and says it again, rather than moving on to another view.
    keepFailureShown();
}

void FirmwareDownloadView::endWith(int stringId, int result) {
    running_ = false;
    releaseWatch();
    appendNewBurnerMessages();
    showProgressAtEnd(result == 1);
    const QString line = uikit::loadQString(stringId);
    appendLine(line);
    showStatus(stringId);
    statusText = line.toStdString();
    postResult(result);
    postStatusText();
    // The close the user asked for comes after the outcome is shown.
    if (std::exchange(closeAfter_, CloseAfter::Nothing) != CloseAfter::Nothing)
        uikit::postMessage(mainWindow, uikit::kWmClose);
}

void FirmwareDownloadView::clearProgress() {
    rate_ = DownloadRate();
    progressBar_->setRange(0, 1);
    progressBar_->setValue(0);
    progressBar_->setFormat(QString());
}

void FirmwareDownloadView::showProgress(const sensorlink::FirmwareProgress& progress) {
    told_ = progress;
    // The size is known once the burner has read the image, after the
    // sensor has entered its bootloader.
    const std::size_t size = progress.imageSize;
    if (size == 0) return;
    const std::size_t written = progress.bytesWritten;
    const auto now = DownloadRate::Clock::now();
    rate_.begin(now, written);
    progressBar_->setRange(0, static_cast<int>(size));
    progressBar_->setValue(static_cast<int>(written));
    QString text = QString::fromStdString(framesSentText(progress));
    if (const auto left = rate_.secondsLeft(now, written, size); left && written < size)
        text += QStringLiteral(", ") + timeLeftText(*left);
    progressBar_->setFormat(text);
}

void FirmwareDownloadView::showProgressAtEnd(bool succeeded) {
    const FirmwareBurner& burner = device->firmwareBurner();
    // The burner's figures belong to the last download sent, which is not
    // this one when the sensor was not brought online.
    const bool imageKnown = phase == Phase::Downloading && burner.imageSize() != 0;
    if (imageKnown) {
        progressBar_->setRange(0, static_cast<int>(burner.imageSize()));
        progressBar_->setValue(static_cast<int>(burner.bytesWritten()));
    }
    if (!imageKnown)
        progressBar_->setFormat(succeeded ? QString() : QStringLiteral("No frame sent"));
    else if (succeeded)
        progressBar_->setFormat(QString::fromStdString(framesSentText(progressOf(burner))));
    else
        progressBar_->setFormat(QString::fromStdString(
            platform::formatTextOf("Failed after %d of %d frames", burner.framesWritten(), burner.frameCount())));
}

void FirmwareDownloadView::appendNewBurnerMessages() {
    const auto lines = burnerMessages->linesFrom(messagesShown);
    for (const auto& line : lines) messageList_->addItem(QString::fromStdString(line));
    messagesShown += lines.size();
    if (messageList_->count() > 0) messageList_->setCurrentRow(messageList_->count() - 1);
}

void FirmwareDownloadView::appendLine(const QString& text) {
    messageList_->addItem(text);
    messageList_->setCurrentRow(messageList_->count() - 1);
}

void FirmwareDownloadView::showStatus(int stringId) { statusEdit_->setText(uikit::loadQString(stringId)); }

void FirmwareDownloadView::sayPhase(int stringId) {
    showStatus(stringId);
    statusText = uikit::loadString(stringId);
    postStatusText();
}

void FirmwareDownloadView::resizeEvent(QResizeEvent* event) {
    SensorView::resizeEvent(event);
    placeProgressBar();
}

void FirmwareDownloadView::placeProgressBar() {
    if (messageList_ == nullptr || progressBar_ == nullptr) return;
    const int barHeight = progressBar_->sizeHint().height();
    messageList_->setGeometry(0, 0, messageList_->width(), std::max(0, height() - barHeight));
    progressBar_->setGeometry(0, messageList_->height(), messageList_->width(), barHeight);
}

}  // namespace fieldsetup
