#pragma once
// The field setup program's one top-level window: the column of eight view
// entries, the current view, the refresh button and the status line; the
// menu built in code; the connection state machine that brings the sensor
// online, releases its write protection and hands later results to the
// current view; the supervision that reopens a lost port.
//
// Device results and the device's lost-link notice arrive as posted window
// messages. A fixed pause before acting on a message (100 ms before each
// device result, 500 ms before a second bring-online, 50 ms between refused
// posts) is a deferred timer, never a sleep: while a pause runs the window
// holds back every later message and command and handles them, in the order
// they came, once it is over, as if the thread had slept.
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "basekit/callback.h"
#include "platform/event.h"
#include "sensorlink/factory_defaults.h"
#include "sensorlink/parameter_file.h"
#include "sensorlink/tavrix_analog_serial_device.h"
#include "status_panel.h"
#include "uikit/base_menu.h"
#include "uikit/message_event.h"

namespace fieldsetup {

class SensorView;

// Connection states.
enum LinkState : int {
    kLinkBringingOnline = 0,
    kLinkReleasingSecurity = 1,
    kLinkResettingFactoryDefaults = 2,
    kLinkStoringFactoryDefaults = 3,
    kLinkIdle = 4,
    kLinkClosing = 5,
};

class MainFrame : public QMainWindow {
public:
    static constexpr int kViewCount = 8;
    static constexpr int kViewListId = 5001;
    static constexpr int kRefreshButtonId = 5002;
    static constexpr int kMaxReconnectAttempts = 11;
    // Failed refreshes of one view in a row after which the automatic
    // re-attempt stops.
    static constexpr int kMaxFailedRefreshes = 3;

    // Stores the device and port (currentPort := port), loads "LengthUnit"
    // and "AutoEstablishComm", registers the device callback.
    MainFrame(TavrixAnalogSerialDevice* device, int port, std::string demoFilePath = {});
    // Stores "LengthUnit" and "AutoEstablishComm".
    ~MainFrame() override;

    // Window creation: views, status line, refresh button, menu, texts, and
    // Establish Communications posted. Returns 0, or -1 on failure.
    int create();

    // What the views use.
    // Calls `post` now and, while it answers 0 (device busy), every 50 ms.
    // Without an open port nothing can answer: the request is failed at once
    // with a device result of 0. The window then waits for the result of this
    // request only: a request posted earlier (still being retried, or
    // accepted and under way) is no longer waited for, and its result, when
    // it comes, is dropped. The result goes to `poster`, the view whose
    // sequence the request belongs to, or, for null, to the connection state
    // machine.
    void postUntilAccepted(std::function<int()> post, SensorView* poster = nullptr);
    void markParametersWritten() { parametersWritten_ = 1; }
    // Shows `text` in the status line once the messages posted before it
    // have been handled.
    void postStatusText(std::string text);
    // Stops waiting for any request: pending posts stop being retried and
    // results still to come are dropped (a view that is left with a request
    // under way calls it, so that the result does not reach the next view).
    void forgetRequests();
    int autoReattempt() const { return autoReattempt_; }

    // What the window does after a view's sequence failed.
    enum class Reattempt {
        Off,         // automatic re-attempt is switched off: nothing
        Posted,      // Establish Communications is posted
        Stopped,     // too many failed refreshes of this view in a row: nothing
    };
    // A view's sequence failed and the view asks for communications to be
    // established again. Counts failed refreshes of the same view in a row;
    // at kMaxFailedRefreshes the automatic re-attempt stops until a sequence
    // succeeds or communications are established on the user's request.
    Reattempt reattemptAfterFailure(const SensorView* view);
    // A view's sequence ended well: failures are counted from zero again.
    void sequenceSucceeded(const SensorView* view);

    // For a modal dialog that installs a device callback of its own while it
    // shows a view of its own. Its callback numbers every result it receives
    // here (worker thread), so that results keep being matched to requests
    // whichever callback is installed, and hands the result over on the
    // user-interface thread; the window then routes it as one of its own.
    uint64_t numberDeviceResult();
    void takeDeviceResult(int result, uint64_t request);
    // The dialog that shows `view` closes: a request of that view still being
    // posted or under way is no longer waited for (its result is dropped when
    // it comes) and the busy phase its sequence began ends.
    void releaseRequestsOf(const SensorView* view);

    // Runs `then` after `milliseconds`, holding back messages meanwhile.
    void pauseThen(int milliseconds, std::function<void()> then);
    // Runs `action` now, or when the running pause is over.
    void whenIdle(std::function<void()> action);

    void selectView(int index);
    void translateEverything();
    void onCommand(int commandId);
    // Sets the checks and greyed states of a popup's items.
    void updateMenuState(QMenu* popup);

    // Watched by tests and figures.
    int linkState() const { return linkState_; }
    int currentView() const { return currentView_; }
    int bringOnlineFailures() const { return bringOnlineFailures_; }
    int reconnectAttempts() const { return reconnectAttempts_; }
    int failedRefreshes() const { return failedRefreshes_; }
    // A request is being posted or its result is awaited.
    bool isAwaitingResult() const { return awaitedRequest_ != 0 || postsPending_ > 0; }
    bool isReconnectTimerActive() const { return reconnectTimer_.isActive(); }
    int parametersWritten() const { return parametersWritten_; }
    bool isBusy() const { return busy_; }
    bool isPaused() const { return pauses_ > 0; }
    bool isClosed() const { return closed_; }
    SensorView* view(int index) const;
    StatusPanel* statusPanel() const { return statusPanel_; }
    QListWidget* viewList() const { return viewList_; }
    QPushButton* refreshButton() const { return refreshButton_; }
    uikit::BaseMenu* menu() const { return menu_.get(); }
    QWidget* viewArea() const { return client_; }
    QRect viewRect() const { return viewRect_; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void dispatchMessage(unsigned message, uintptr_t wParam, intptr_t lParam);
    void drainHeldBack();
    void layoutClient();
    void buildMenu();
    void setBusy(bool on);
    void tryPost(uint64_t round, std::function<int()> post);
    // Closes the device's port. Its worker has called back for every request
    // it accepted once this returns, so the counts of requests and results
    // agree again from here on.
    void closeDevicePort();
    // Every view shows no values (the link was lost or is being established anew).
    void clearViewValues();
    void resetFailedRefreshes();

    // Connection supervision (main_frame_link.cpp).
    void deviceResultArrived(long result);  // device worker thread
    void actOnDeviceResult(int result, uint64_t request);
    void establishCommunications();
    // `line`: the number of the line the notice is about.
    void onLostLink(uint64_t line);
    void postLostLink();
    void onReconnectTimer();
    void selectPort();
    void onCloseMessage();

    // Factory commands (main_frame_factory.cpp).
    void backupToFile();
    void restoreFromFile();
    struct TransferOutcome {
        int error;       // the backup object's error code
        bool cancelled;  // the user pressed cancel
    };
    // Runs the backup object in `mode` on `path` with the progress window
    // showing string `messageId`.
    TransferOutcome runTransfer(int mode, const std::string& path, int messageId);
    // Reads the fields of the backup set from the sensor into the field
    // table; their values, or nothing when cancelled or failed (told to the
    // user).
    std::optional<sensorlink::FieldValues> readSensorParameters();
    // Reads the sensor back after a restore and tells the user about every
    // field that differs from the file.
    void verifyRestore(const sensorlink::FieldValues& fileValues);
    // (main_frame_factory_defaults.cpp)
    void resetToFactoryDefaults();
    void setAsFactoryDefaults();
    // Runs the DAC calibration dialog behind its access code.
    void calibrateDacs();
    // Asks for an access code; false when cancelled or wrong (told to the user).
    bool askAccessCode(const std::string& code);
    // Enters `state` and writes the command with the long reply time.
    void writeFactoryCommand(int state, sensorlink::FactoryCommandWrite command);

    TavrixAnalogSerialDevice* const device_;
    const std::string demoFilePath_;
    std::array<SensorView*, kViewCount> views_{};  // children of the view area
    int currentView_ = -1;
    int linkState_ = kLinkIdle;
    int bringOnlineFailures_ = 0;
    int parametersWritten_ = 0;
    int autoReattempt_ = 1;
    int reconnecting_ = 0;
    int reconnectAttempts_ = 0;
    platform::Event closeEvent_{false};
    std::unique_ptr<Callback> deviceCallback_;
    std::shared_ptr<uikit::MessageTarget> messageTarget_;
    // Requests accepted by the device (or failed at once) and results
    // delivered so far: the device calls back exactly once for each request
    // it accepts, in the order it accepted them, so the n-th result belongs
    // to the n-th request. The worker thread counts results, the window
    // counts requests. The window acts on the result of `awaitedRequest_`
    // only (0: none); `postingRound_` ends the retries of posts that a later
    // post or a closed port made obsolete.
    std::atomic<uint64_t> resultsDelivered_{0};
    uint64_t requestsPosted_ = 0;
    uint64_t awaitedRequest_ = 0;
    uint64_t postingRound_ = 0;
    // The view whose request is being posted or awaited; null for the
    // connection state machine's.
    SensorView* requestPoster_ = nullptr;
    // Status texts posted and not yet shown, oldest first.
    std::deque<std::string> statusTexts_;
    // Counts the lines the window has closed: the line in use has the number
    // held now. Shared with the poster of lost-link notices, which runs on
    // the device's worker thread.
    std::shared_ptr<std::atomic<uint64_t>> lineNumber_ = std::make_shared<std::atomic<uint64_t>>(0);
    int postsPending_ = 0;  // posts waiting for their next try
    // Failed refreshes of `failingView_` in a row.
    const SensorView* failingView_ = nullptr;
    int failedRefreshes_ = 0;

    QWidget* client_ = nullptr;
    QListWidget* viewList_ = nullptr;
    QPushButton* refreshButton_ = nullptr;
    StatusPanel* statusPanel_ = nullptr;
    std::unique_ptr<uikit::BaseMenu> menu_;
    QRect viewRect_;
    QTimer reconnectTimer_;

    bool busy_ = false;
    int pauses_ = 0;  // pauses running now
    std::deque<std::function<void()>> heldBack_;
    bool closing_ = false;
    bool closeApproved_ = false;
    bool closed_ = false;
};

}  // namespace fieldsetup
