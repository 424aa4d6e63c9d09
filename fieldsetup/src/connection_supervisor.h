#pragma once
// The main window's connection supervision: the state machine that brings
// the sensor online and releases its write protection (and carries the two
// factory commands), the automatic re-attempt after a view's failed
// refresh, the reopening of a lost port, the port selection and the close
// with its power cycle.
//
// It asks the device through a request channel of its own and tells the
// user through the window it is given. Everything runs on the user-interface
// thread but the port's close and open, which a port switcher does on a
// thread of its own; their outcome and the device's lost-line notice arrive
// as posted messages.
#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "port_activity.h"
#include "port_switcher.h"
#include "reattempt_counter.h"
#include "request_router.h"
#include "sensorlink/factory_defaults.h"
#include "sensorlink/tavrix_analog_serial_device.h"
#include "uikit/message_event.h"

class QWidget;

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

class ConnectionSupervisor {
public:
    // Tries of the bring-online request (each of the device's default
    // number of attempts) before the user is asked; the request path makes
    // them, with the sensor's rest between.
    static constexpr int kBringOnlineTries = 2;
    // Reopenings of a lost port, kReconnectPeriodMs apart, before the user
    // is asked.
    static constexpr int kMaxReconnectAttempts = 11;
    static constexpr int kReconnectPeriodMs = 500;
    // What a close waits at most for its power cycle beyond the cycle's own
    // service time: room for the request under way when the close came.
    static constexpr int kCloseAllowanceMs = 5000;

    // What the supervisor needs of the window.
    class Window {
    public:
        virtual void setBusy(bool on) = 0;
        virtual void showStatus(const std::string& text) = 0;
        virtual void showLed(int state) = 0;
        virtual void showPort(int port) = 0;
        // The port is being closed or opened (Idle: neither).
        virtual void showPortActivity(PortActivity activity) = 0;
        // Every view shows no values and gives up its request: the link was
        // lost or is being established anew.
        virtual void forgetViewValues() = 0;
        // Communications are established: show the view to work on.
        // `failing` is the view whose failed refresh asked for it, or null.
        virtual void showViewAfterEstablishing(SensorView* failing) = 0;
        // Closes the window for good.
        virtual void finishClose() = 0;
        // The owner of the questions and dialogs.
        virtual QWidget* dialogOwner() = 0;

    protected:
        ~Window() = default;
    };

    // Whether the sensor is online with its write protection released.
    enum class Communications {
        NotEstablished,  // never yet, or the last establishing failed, or the line was lost
        Establishing,
        Established,
    };

    // What the window does after a view's sequence failed.
    enum class Reattempt {
        Off,         // automatic re-attempt is switched off: nothing
        Posted,      // Establish Communications is posted; the view is read again after it
        Stopped,     // too many failed refreshes of this view in a row: nothing
        KeptOnView,  // a write failed: the user stays on the view with its entries and the error
    };

    // Posts its messages (the device's lost-line notice too) to
    // `messageWindow`, which hands them back to it.
    ConnectionSupervisor(Window& window, QObject* messageWindow, TavrixAnalogSerialDevice& device,
                         RequestRouter& router, std::string demoFilePath);
    // Stops taking the device's lost-line notices.
    ~ConnectionSupervisor();
    ConnectionSupervisor(const ConnectionSupervisor&) = delete;
    ConnectionSupervisor& operator=(const ConnectionSupervisor&) = delete;

    // Establish Communications chosen by the user (or after a port change, a
    // reset, a restore, a question answered Retry): the automatic
    // re-attempt starts afresh.
    void establishOnRequest();
    // Establish Communications posted as the automatic re-attempt.
    void establishToReattempt();
    // The device's lost-line notice about line number `line`.
    void onLostLink(uint64_t line);
    void selectPort();
    // The close message: power cycle first if parameters were written.
    void onCloseMessage();
    // Writes a factory command in `state` with the long reply time; its
    // result ends the state.
    void writeFactoryCommand(LinkState state, sensorlink::FactoryCommandWrite command);

    // A view's sequence failed; `afterWrite` when its failed request was a write.
    Reattempt reattemptAfterFailure(SensorView* view, bool afterWrite);
    void sequenceSucceeded(const SensorView* view);
    // The view goes (a dialog closes): nothing refers to it any more.
    void forgetView(const SensorView* view);

    void markParametersWritten() { parametersWritten_ = 1; }
    int parametersWritten() const { return parametersWritten_; }
    int autoReattempt() const { return autoReattempt_; }
    void setAutoReattempt(int on) { autoReattempt_ = on != 0 ? 1 : 0; }

    int linkState() const { return linkState_; }
    Communications communications() const { return communications_; }
    int reconnectAttempts() const { return reconnectAttempts_; }
    bool isReconnectTimerActive() const { return reconnectTimer_.isActive(); }
    bool isClosing() const { return closing_; }
    // The port is being closed or opened off the user-interface thread.
    bool isSwitchingPort() const { return switcher_.isRunning(); }
    int failedRefreshes(const SensorView* view) const { return reattempts_.failures(view); }

private:
    void establishCommunications();
    void bringOnline();
    void actOnResult(const sensorlink::RequestResult& result);
    void postLostLink();
    void onReconnectTimer();
    // Closes the device's port (notices of the line closed are over from
    // then on) and opens it on `openPath` when set, off the user-interface
    // thread; the window is busy meanwhile. `done` gets whether the port
    // is open, unless the window has closed meanwhile.
    void switchPort(std::optional<std::string> openPath, std::function<void(bool opened)> done);
    void finishClose();

    Window& window_;
    QObject* const messageWindow_;
    TavrixAnalogSerialDevice& device_;
    RequestRouter& router_;
    const std::string demoFilePath_;
    RequestChannel channel_;
    std::shared_ptr<uikit::MessageTarget> messageTarget_;
    // Counts the lines closed: the line in use has the number held now.
    // Shared with the poster of lost-line notices, which runs on the
    // device's worker thread.
    std::shared_ptr<std::atomic<uint64_t>> lineNumber_ = std::make_shared<std::atomic<uint64_t>>(0);

    int linkState_ = kLinkIdle;
    Communications communications_ = Communications::NotEstablished;
    int parametersWritten_ = 0;
    int autoReattempt_ = 1;
    bool reconnecting_ = false;
    int reconnectAttempts_ = 0;
    QTimer reconnectTimer_;
    ReattemptCounter reattempts_;
    // The view to read again once the automatic re-attempt has established
    // communications.
    SensorView* reattemptView_ = nullptr;
    bool closing_ = false;
    bool closed_ = false;
    QTimer closeBound_;
    // Last, so that it goes first: a switch under way ends before anything
    // its outcome refers to.
    PortSwitcher switcher_;
};

}  // namespace fieldsetup
