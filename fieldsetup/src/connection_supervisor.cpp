#include "connection_supervisor.h"

#include <chrono>
#include <utility>

#include "language/string_ids.h"
#include "platform/main_window_poster.h"
#include "platform/text_format.h"
#include "port_selection_dialog.h"
#include "program_values.h"
#include "sensorlink/field_catalogue.h"
#include "uikit/modal_questions.h"
#include "uikit/string_resources.h"
#include "window_messages.h"

namespace fieldsetup {
namespace text = language::text;

namespace {
using sensorlink::DeviceRequest;
constexpr uint8_t kSecurityReleaseField = sensorlink::field::kSecurityRelease;
constexpr int kLedOk = 1;
constexpr int kLedError = 0;
}  // namespace

ConnectionSupervisor::ConnectionSupervisor(Window& window, QObject* messageWindow, TavrixAnalogSerialDevice& device,
                                           RequestRouter& router, std::string demoFilePath)
    : window_(window),
      messageWindow_(messageWindow),
      device_(device),
      router_(router),
      demoFilePath_(std::move(demoFilePath)),
      channel_(router, device.requestRunner(), messageWindow),
      messageTarget_(std::make_shared<uikit::MessageTarget>(messageWindow)),
      switcher_(device, messageWindow) {
    // The device tells a lost line to the application's main window. The
    // notice carries the number of the line it is about, so that notices of
    // a line closed since are known.
    platform::installMainWindowPoster(
        [target = messageTarget_, line = lineNumber_](unsigned message, uintptr_t wParam, intptr_t lParam) {
            if (message == kLostLinkMessage) wParam = line->load();
            target->post(message, wParam, lParam);
        });
    reconnectTimer_.setInterval(kReconnectPeriodMs);
    QObject::connect(&reconnectTimer_, &QTimer::timeout, messageWindow,
                     [this] { router_.whenIdle([this] { onReconnectTimer(); }); });
    closeBound_.setSingleShot(true);
    QObject::connect(&closeBound_, &QTimer::timeout, messageWindow, [this] { finishClose(); });
}

ConnectionSupervisor::~ConnectionSupervisor() {
    messageTarget_->detach();
    platform::installMainWindowPoster({});
}

// The automatic re-attempt ------------------------------------------------------

ConnectionSupervisor::Reattempt ConnectionSupervisor::reattemptAfterFailure(SensorView* view, bool afterWrite) {
    // A refused write leaves the user where it failed, with the entries that
    // were not taken and the error: establishing anew would blank both.
    if (afterWrite) return Reattempt::KeptOnView;
    if (autoReattempt_ != 1) return Reattempt::Off;
    if (reattempts_.refreshFailed(view) == ReattemptCounter::Decision::Stopped) return Reattempt::Stopped;
    reattemptView_ = view;
    uikit::postMessage(messageWindow_, uikit::kWmCommand, kCmdEstablishCommunications, kAutomaticReattempt);
    return Reattempt::Posted;
}

void ConnectionSupervisor::sequenceSucceeded(const SensorView* view) { reattempts_.succeeded(view); }

void ConnectionSupervisor::forgetView(const SensorView* view) {
    reattempts_.succeeded(view);
    if (reattemptView_ == view) reattemptView_ = nullptr;
}

// Establishing ------------------------------------------------------------------

void ConnectionSupervisor::establishOnRequest() {
    reattempts_.reset();
    reattemptView_ = nullptr;
    establishCommunications();
}

void ConnectionSupervisor::establishToReattempt() { establishCommunications(); }

void ConnectionSupervisor::establishCommunications() {
    // While a lost port is being reopened nothing can be brought online; the
    // reopening establishes communications itself once the port is back.
    // Nor while the port is being switched, nor once the window is closing.
    if (reconnectTimer_.isActive() || switcher_.isRunning() || closing_) return;
    window_.forgetViewValues();
    window_.setBusy(true);
    window_.showStatus(uikit::loadString(text::kEstablishCommunications));
    communications_ = Communications::Establishing;
    linkState_ = kLinkBringingOnline;
    bringOnline();
}

void ConnectionSupervisor::bringOnline() {
    channel_.submit(DeviceRequest::bringOnline(-1).withTries(kBringOnlineTries), [this](const sensorlink::RequestResult& r) { actOnResult(r); });
}

void ConnectionSupervisor::writeFactoryCommand(LinkState state, sensorlink::FactoryCommandWrite command) {
    window_.setBusy(true);
    linkState_ = state;
    // The command's reply time is the field's own (the EEPROM's save time).
    channel_.submit(DeviceRequest::write(command.field, command.value),
                    [this](const sensorlink::RequestResult& r) { actOnResult(r); });
}

void ConnectionSupervisor::actOnResult(const sensorlink::RequestResult& r) {
    // A request the device never served failed like one it served badly.
    const int result = r.outcome == sensorlink::RequestOutcome::Done ? r.result : 0;
    switch (linkState_) {
        case kLinkBringingOnline:
            window_.showLed(result);
            if (result != 0) {
                linkState_ = kLinkReleasingSecurity;
                channel_.submit(DeviceRequest::write(kSecurityReleaseField, sensorlink::kSecurityReleaseCode),
                                [this](const sensorlink::RequestResult& next) { actOnResult(next); });
            } else {
                window_.setBusy(false);
                window_.showLed(kLedError);
                linkState_ = kLinkIdle;
                communications_ = Communications::NotEstablished;
                if (uikit::messageBoxById(text::kCannotEstablishQuestion,
                                          platform::kMbRetryCancel | platform::kMbIconInformation,
                                          window_.dialogOwner()) == platform::kIdRetry)
                    uikit::postMessage(messageWindow_, uikit::kWmCommand, kCmdEstablishCommunications);
                window_.showStatus(uikit::loadString(text::kCannotEstablish));
            }
            break;
        case kLinkReleasingSecurity:
            window_.setBusy(false);
            if (result == 1) {
                window_.showStatus(uikit::loadString(text::kEstablished));
                linkState_ = kLinkIdle;
                communications_ = Communications::Established;
                window_.showLed(kLedOk);
                window_.showViewAfterEstablishing(std::exchange(reattemptView_, nullptr));
            } else {
                window_.showStatus(uikit::formatString(text::kErrorWritingField, kSecurityReleaseField));
                window_.showLed(result);
                communications_ = Communications::NotEstablished;
            }
            break;
        case kLinkResettingFactoryDefaults:
        case kLinkStoringFactoryDefaults: {
            const bool reset = linkState_ == kLinkResettingFactoryDefaults;
            window_.setBusy(false);
            linkState_ = kLinkIdle;
            if (result == 1) {
                // The reloaded parameters take effect as the sensor is brought online anew.
                if (reset)
                    uikit::postMessage(messageWindow_, uikit::kWmCommand, kCmdEstablishCommunications);
                else
                    window_.showStatus(uikit::loadString(text::kCommunicationsComplete));
                window_.showLed(kLedOk);
            } else {
                const uint8_t field =
                    (reset ? sensorlink::kResetToFactoryDefaults : sensorlink::kStoreAsFactoryDefaults).field;
                window_.showStatus(uikit::formatString(text::kErrorWritingField, field));
                window_.showLed(result);
            }
            break;
        }
        case kLinkClosing: finishClose(); break;
        default: break;
    }
}

// The lost line -----------------------------------------------------------------

void ConnectionSupervisor::postLostLink() {
    uikit::postMessage(messageWindow_, kLostLinkMessage, lineNumber_->load());
}

void ConnectionSupervisor::switchPort(std::optional<std::string> openPath, std::function<void(bool opened)> done) {
    // Nothing may start a request on a port that is going: the views take
    // no clicks until the outcome is in.
    window_.setBusy(true);
    switcher_.start(
        std::move(openPath), [line = lineNumber_] { line->fetch_add(1); },
        [this](PortActivity activity) { window_.showPortActivity(activity); },
        [this, done = std::move(done)](bool opened) {
            if (closed_) return;
            window_.showPortActivity(PortActivity::Idle);
            window_.setBusy(false);
            done(opened);
        });
}

void ConnectionSupervisor::onLostLink(uint64_t line) {
    // The device may tell a lost line more than once; a notice about a line
    // that has been closed and replaced since is over.
    if (line != lineNumber_->load()) return;
    // A window that is closing has nothing more to do with the line: its
    // power cycle cannot be done, and nobody is left to ask.
    if (closing_) {
        finishClose();
        return;
    }
    if (reconnecting_ || switcher_.isRunning()) return;
    reconnecting_ = true;
    communications_ = Communications::NotEstablished;
    window_.showStatus(platform::formatTextOf("Lost communication with COM%d, trying to reconnect...", currentPort));
    window_.showLed(kLedError);
    window_.forgetViewValues();
    if (device_.isCommMissing() != 1) {
        reconnecting_ = false;
        return;
    }
    ++reconnectAttempts_;
    reconnectTimer_.start();
    // Notices that come while the port is reopened are dropped: the
    // reopening stands until its outcome is in.
    switchPort(comPortPath(currentPort), [this](bool opened) {
        reconnecting_ = false;
        if (closing_) return;
        if (!opened) {
            // A Retry answered meanwhile started a fresh count, and its
            // notice was dropped while this reopening ran: it goes again.
            if (reconnectAttempts_ == 0) postLostLink();
            return;
        }
        reconnectTimer_.stop();
        reconnectAttempts_ = 0;
        establishCommunications();
    });
}

void ConnectionSupervisor::onReconnectTimer() {
    if (!reconnectTimer_.isActive()) return;  // stopped while this tick was held back
    if (reconnectAttempts_ < kMaxReconnectAttempts) {
        postLostLink();
        return;
    }
    reconnectTimer_.stop();
    const std::string question = platform::formatTextOf(
        "Serial communications port COM%d no longer exists, please check the connection and retry.", currentPort);
    const int answer = uikit::messageBox(question, platform::kMbRetryCancel | platform::kMbIconQuestion,
                                         window_.dialogOwner());
    if (closing_) return;  // closed while the question was open
    if (answer == platform::kIdRetry) {
        reconnectAttempts_ = 0;
        postLostLink();
    } else {
        uikit::postMessage(messageWindow_, uikit::kWmClose);
    }
}

void ConnectionSupervisor::selectPort() {
    if (switcher_.isRunning()) return;
    PortSelectionDialog dialog(window_.dialogOwner(), currentPort);
    if (dialog.doModal() != uikit::kDialogOk || dialog.getPort() == currentPort) return;
    if (switcher_.isRunning() || closing_) return;  // started while the dialog was open
    const int port = dialog.getPort();
    window_.forgetViewValues();
    communications_ = Communications::NotEstablished;
    // The mode is taken by the next open.
    if (port == 0)
        device_.setDemoMode(1, demoFilePath_);
    else
        device_.setDemoMode(0, "");
    switchPort(comPortPath(port), [this, port](bool opened) {
        if (closing_) return;
        // The switching thread cannot show why an open failed: the open is
        // tried once more here, where its error can be shown. It fails at
        // once (no worker runs on a port that did not open).
        if (!opened) opened = device_.openPort(comPortPath(port), 0, 1) == 1;
        if (opened) {
            currentPort = port;
            window_.showPort(port);
            uikit::postMessage(messageWindow_, uikit::kWmCommand, kCmdEstablishCommunications);
        } else {
            uikit::postMessage(messageWindow_, uikit::kWmClose);
        }
    });
}

// Closing -----------------------------------------------------------------------

void ConnectionSupervisor::onCloseMessage() {
    if (closing_) return;
    closing_ = true;
    reconnectTimer_.stop();
    // Without an open port no power cycle can be done, and none waited for;
    // nor on a port being closed or opened.
    if (parametersWritten_ != 1 || switcher_.isRunning() || !device_.isPortOpen()) {
        finishClose();
        return;
    }
    // The sensor's power is cycled so that it starts with the parameters
    // written. Whatever ends the cycle (its result, a closed port, a lost
    // line) ends the close, and so does the bound: a close never waits for
    // longer than the device can take to answer.
    window_.setBusy(true);
    linkState_ = kLinkClosing;
    const auto bound = sensorlink::longestServiceTime(DeviceRequest::cyclePower()) +
                       std::chrono::milliseconds(kCloseAllowanceMs);
    closeBound_.start(static_cast<int>(bound.count()));
    channel_.submit(DeviceRequest::cyclePower(), [this](const sensorlink::RequestResult& r) { actOnResult(r); });
}

void ConnectionSupervisor::finishClose() {
    if (closed_) return;
    closed_ = true;
    closeBound_.stop();
    channel_.abandon();
    window_.setBusy(false);
    window_.finishClose();
}

}  // namespace fieldsetup
