#pragma once
// The field setup program's one top-level window: the column of eight view
// entries, the current view, the refresh button and the status line, and
// the menu built in code. It lays out and renders; the work behind it is
// done by three helpers it owns:
//   - RequestRouter: how every asker's requests reach the device and their
//     results come back, and the messages held back while a modal transfer
//     runs;
//   - ConnectionSupervisor: bringing the sensor online, the automatic
//     re-attempt, the lost line, the port selection and the close;
//   - FactoryActions: the Factory menu.
// Every message and command the window receives goes through the router's
// whenIdle, so that none is handled while a modal transfer holds them back.
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connection_supervisor.h"
#include "request_router.h"
#include "sensorlink/tavrix_analog_serial_device.h"
#include "status_panel.h"
#include "uikit/base_menu.h"

namespace fieldsetup {

class FactoryActions;
class FirmwareDownloadView;
class SensorView;

class MainFrame : public QMainWindow, private ConnectionSupervisor::Window {
public:
    static constexpr int kViewCount = 8;
    static constexpr int kViewListId = 5001;
    static constexpr int kRefreshButtonId = 5002;
    static constexpr int kMaxReconnectAttempts = ConnectionSupervisor::kMaxReconnectAttempts;
    static constexpr int kMaxFailedRefreshes = ReattemptCounter::kMaxFailedRefreshes;

    // Stores the device and port (currentPort := port), loads "LengthUnit"
    // and "AutoEstablishComm".
    MainFrame(TavrixAnalogSerialDevice* device, int port, std::string demoFilePath = {});
    // Stores "LengthUnit" and "AutoEstablishComm".
    ~MainFrame() override;

    // Window creation: views, status line, refresh button, menu, texts, and
    // Establish Communications posted. Returns 0, or -1 on failure.
    int create();

    // What the views use.
    RequestRouter& router() { return router_; }
    void markParametersWritten() { supervisor_->markParametersWritten(); }
    // Shows `text` in the status line once the messages posted before it
    // have been handled.
    void postStatusText(std::string text);
    // How a command of the Factory menu ended: the status line shows `text`
    // now, the LED green (`ok`) or red. With `keepThroughEstablishing`
    // (communications are about to be established anew: after a restore,
    // or the reconnection of a line it lost) the text stays the status
    // line's last word: it takes the place of the text with which the view
    // read after establishing ends well.
    void showOutcome(const std::string& text, bool ok, bool keepThroughEstablishing);
    int autoReattempt() const { return supervisor_->autoReattempt(); }
    ConnectionSupervisor::Reattempt reattemptAfterFailure(SensorView* view, bool afterWrite) {
        return supervisor_->reattemptAfterFailure(view, afterWrite);
    }
    void sequenceSucceeded(const SensorView* view) { supervisor_->sequenceSucceeded(view); }

    // A modal dialog shows a view of its own while it is open: the view is
    // blanked with the window's views and, once communications are
    // established anew, read again, since it is the one the user sees.
    void addDialogView(SensorView* view);
    // The dialog closes: its view's request is given up and the busy phase
    // its sequence began ends.
    void removeDialogView(SensorView* view);

    // Runs `action` now, or when the running pause is over.
    void whenIdle(std::function<void()> action) { router_.whenIdle(std::move(action)); }

    void selectView(int index);
    void translateEverything();
    void onCommand(int commandId, intptr_t lParam = 0);
    // Sets the checks and greyed states of a popup's items.
    void updateMenuState(QMenu* popup);

    // For the Factory menu: the menu and the view area take input or not;
    // the view shown lets go of the line for a dialog of its own.
    void setInputEnabled(bool on);
    void leaveCurrentViewForDialog();

    // A firmware download runs: nothing may start another request.
    bool isDownloading() const;

    // Watched by tests and figures.
    ConnectionSupervisor& supervisor() { return *supervisor_; }
    int linkState() const { return supervisor_->linkState(); }
    int currentView() const { return currentView_; }
    int reconnectAttempts() const { return supervisor_->reconnectAttempts(); }
    bool isReconnectTimerActive() const { return supervisor_->isReconnectTimerActive(); }
    // A request is queued or under way, or its result is about to be acted on.
    bool isAwaitingResult() const { return router_.isAwaitingResult(); }
    int parametersWritten() const { return supervisor_->parametersWritten(); }
    bool isBusy() const { return busy_; }
    // An outcome shown with keepThroughEstablishing waits to be shown again
    // after communications are established anew.
    bool isKeepingOutcome() const { return keptOutcome_.has_value(); }
    bool isHoldingBack() const { return router_.isHoldingBack(); }
    bool isClosed() const { return closed_; }
    // The view at `index` (built now if it was not yet), null for no view.
    SensorView* view(int index);
    // The scroll area the view at `index` lies in, over the view rectangle;
    // null until the view is built.
    QWidget* viewHost(int index) const;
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
    // ConnectionSupervisor::Window
    void setBusy(bool on) override;
    void showStatus(const std::string& text) override;
    void showLed(int state) override;
    void showPort(int port) override;
    void showPortActivity(PortActivity activity) override;
    void forgetViewValues() override;
    void showViewAfterEstablishing(SensorView* failing) override;
    void finishClose() override;
    QWidget* dialogOwner() override { return this; }

    void dispatchMessage(unsigned message, uintptr_t wParam, intptr_t lParam);
    // The view at `index` if it has been built, else null.
    SensorView* builtView(int index) const;
    FirmwareDownloadView* firmwareView() const;
    // The close message: a firmware download under way may hold it back
    // (asking the user first); then the supervisor closes.
    void onCloseMessage();
    // The view shown reads the sensor again (a new unit or language).
    void refreshCurrentView();
    // Builds the first view not built yet and asks for the next one.
    void buildNextView();
    void layoutClient();
    void buildMenu();
    // The views of the window and of an open dialog.
    std::vector<SensorView*> allViews() const;
    // The view gives up its request; a busy phase its sequence began ends.
    void releaseView(SensorView* view);

    TavrixAnalogSerialDevice* const device_;
    // Declared before everything that asks through it, so that it goes last.
    RequestRouter router_;
    std::unique_ptr<ConnectionSupervisor> supervisor_;
    std::unique_ptr<FactoryActions> factory_;
    std::array<SensorView*, kViewCount> views_{};  // in their hosts; null until built
    std::array<QWidget*, kViewCount> hosts_{};     // children of the view area
    std::vector<SensorView*> dialogViews_;
    int currentView_ = -1;
    // Status texts posted and not yet shown, oldest first.
    std::deque<std::string> statusTexts_;
    // An outcome kept through establishing (showOutcome); due once
    // communications are established and the view is read again.
    struct Outcome {
        std::string text;
        bool ok = false;
    };
    std::optional<Outcome> keptOutcome_;
    bool keptOutcomeDue_ = false;

    QWidget* client_ = nullptr;
    QListWidget* viewList_ = nullptr;
    QPushButton* refreshButton_ = nullptr;
    StatusPanel* statusPanel_ = nullptr;
    std::unique_ptr<uikit::BaseMenu> menu_;
    QRect viewRect_;

    bool busy_ = false;
    bool closeApproved_ = false;
    bool closed_ = false;
};

}  // namespace fieldsetup
