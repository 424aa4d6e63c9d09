#pragma once
// View 8: loads new firmware into the sensor. The firmware file is named by
// the program's registry settings; Download brings the sensor online, then
// the device sends it into its bootloader and the burner sends the image,
// while the list shows the burner's messages as they come: the download's
// watch tells each message and each frame on the worker thread, and the view
// posts them to its own thread.
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "download_rate.h"
#include "platform/line_list.h"
#include "sensorlink/download_watch.h"
#include "sensor_view.h"

namespace fieldsetup {

class FirmwareDownloadView : public SensorView {
public:
    static constexpr int kMessageListId = 1065;
    static constexpr int kStatusEditId = 1066;
    static constexpr int kDownloadButtonId = 1067;

    FirmwareDownloadView(MainFrame* mainWindow, TavrixAnalogSerialDevice* device);
    // Lets go of the download's watch: nothing the worker tells reaches the
    // view after it.
    ~FirmwareDownloadView() override;

    void setupTranslationMap() override;
    void DoDataExchange() override;
    int OnInitDialog() override;
    // Tells whether the firmware file is there and enables Download so.
    void getCurrentValues() override;
    void onRequestComplete(int result) override;
    // The link was lost or is being established anew: a download under way
    // ends as failed.
    void clearValues() override;

    void startDownload();
    // From Download until the success or failure line.
    bool isDownloading() const { return running_; }

    // The window is asked to close. Once the download has begun to send the
    // sensor into its bootloader, a close would leave the sensor without
    // firmware: the user is asked whether to finish the download first, to
    // give it up (it stops before its next frame), or to keep working; in
    // the first two cases the view asks the window to close again once the
    // download has ended. Returns whether the window may close now.
    bool letsWindowClose();

    QListWidget* messageList() const { return messageList_; }
    QLineEdit* statusEdit() const { return statusEdit_; }
    QPushButton* downloadButton() const { return downloadButton_; }
    QProgressBar* progressBar() const { return progressBar_; }
    const std::string& firmwarePath() const { return firmwarePath_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Bringing online starts the sensor anew, write protected: the security
    // release comes before the enter-bootloader command can be taken.
    enum class Phase { BringingOnline, ReleasingSecurity, Downloading };
    // What the user chose when asked about closing during the download.
    enum class CloseAfter { Nothing, Finishing, GivingUp };

    // Adds the burner's messages not shown yet and selects the last line.
    void appendNewBurnerMessages();
    // A watch for the download about to be asked for, whose notifications
    // come to this view's thread; the view heeds those of its current watch
    // only.
    std::shared_ptr<sensorlink::DownloadWatch> watchDownload();
    // Lets go of the current watch: nothing more of it is told or shown.
    void releaseWatch();
    // The frames sent of the image's, and the time left at the rate measured
    // so far: one line that fits the bar.
    void showProgress(const sensorlink::FirmwareProgress& progress);
    // The bar at the end: every frame sent, or how far the download got
    // before it failed; no time left.
    void showProgressAtEnd(bool succeeded);
    void clearProgress();
    void placeProgressBar();
    void appendLine(const QString& text);
    // Ends the download with the line `stringId` in the list, the view's
    // status line and the window's, the progress bar saying how far it got;
    // the LED shows `result`.
    void endWith(int stringId, int result);
    void showStatus(int stringId);
    // The view's status line and the window's say `stringId`.
    void sayPhase(int stringId);

    QListWidget* messageList_ = nullptr;
    QLineEdit* statusEdit_ = nullptr;
    QPushButton* downloadButton_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    DownloadRate rate_;
    // Runs functions on the view's thread; they never run once the view is gone.
    std::function<void(std::function<void()>)> post_;
    // The watch of the download under way (user-interface thread); null
    // before the download is asked for and after it has ended.
    std::shared_ptr<sensorlink::DownloadWatch> watch_;
    // Counts the watches made, so that a notification of an earlier one,
    // still on its way, is told from the current one's.
    std::uint64_t watchNumber_ = 0;
    // The last progress told, for the close question.
    std::optional<sensorlink::FirmwareProgress> told_;
    std::string firmwarePath_;
    // The device's list; the burner appends to it on the device's worker
    // thread, the view only reads it.
    platform::LineList* const burnerMessages;
    // The index in the device's list of the next line to show.
    std::size_t messagesShown = 0;
    Phase phase = Phase::BringingOnline;
    bool running_ = false;
    CloseAfter closeAfter_ = CloseAfter::Nothing;
    bool askingAboutClose_ = false;
};

// True when `path` names at least one existing file (a pattern may match
// several; the first is enough).
bool firmwareFileFound(const std::string& path);

}  // namespace fieldsetup
