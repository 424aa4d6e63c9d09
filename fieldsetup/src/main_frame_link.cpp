// The main window's connection supervision: the state machine that brings the
// sensor online and releases its write protection, the reopening of a lost
// port, the port selection and the close with its power cycle.
#include <utility>

#include "basekit/message_dispatch.h"
#include "main_frame.h"
#include "port_selection_dialog.h"
#include "program_values.h"
#include "sensorlink/field_catalogue.h"
#include "sensor_view.h"
#include "uikit/modal_questions.h"
#include "uikit/string_resources.h"
#include "window_messages.h"

namespace fieldsetup {
namespace {
using sensorlink::kSecurityReleaseCode;
constexpr uint8_t kSecurityReleaseField = sensorlink::field::kSecurityRelease;
constexpr uint8_t kResetFactoryDefaultsField = sensorlink::field::kReloadFactoryDefaults;
constexpr uint8_t kStoreFactoryDefaultsField = sensorlink::field::kSaveFactorySpace;
constexpr unsigned long kDefaultReplyTimeout = 0xFFFFFFFFul;  // all bits: the device's default
constexpr int kEstablishCommunicationsText = 109;
}  // namespace

MainFrame::Reattempt MainFrame::reattemptAfterFailure(const SensorView* view) {
    if (autoReattempt_ != 1) return Reattempt::Off;
    failedRefreshes_ = view == failingView_ ? failedRefreshes_ + 1 : 1;
    failingView_ = view;
    if (failedRefreshes_ >= kMaxFailedRefreshes) return Reattempt::Stopped;
    uikit::postMessage(this, uikit::kWmCommand, kCmdEstablishCommunications, kAutomaticReattempt);
    return Reattempt::Posted;
}

void MainFrame::sequenceSucceeded(const SensorView*) { resetFailedRefreshes(); }

void MainFrame::resetFailedRefreshes() {
    failingView_ = nullptr;
    failedRefreshes_ = 0;
}

void MainFrame::deviceResultArrived(long result) {
    // Worker thread: nothing but the post. The result carries the number of
    // the request it belongs to.
    const uint64_t request = numberDeviceResult();
    messageTarget_->post(kDeviceResultMessage, static_cast<uintptr_t>(request), static_cast<intptr_t>(result));
}

uint64_t MainFrame::numberDeviceResult() { return resultsDelivered_.fetch_add(1) + 1; }

void MainFrame::takeDeviceResult(int result, uint64_t request) {
    whenIdle([this, result, request] { actOnDeviceResult(result, request); });
}

void MainFrame::releaseRequestsOf(const SensorView* view) {
    if (view == nullptr || requestPoster_ != view) return;
    forgetRequests();
    // After any busy message the view posted before.
    uikit::postMessage(this, kBusyMessage, 0);
}

void MainFrame::establishCommunications() {
    // While a lost port is being reopened nothing can be brought online; the
    // reopening establishes communications itself once the port is back.
    if (reconnectTimer_.isActive()) return;
    setBusy(true);
    clearViewValues();
    statusPanel_->setText(uikit::loadString(kEstablishCommunicationsText));
    bringOnlineFailures_ = 0;
    linkState_ = kLinkBringingOnline;
    postUntilAccepted([d = device_] { return d->postBringOnline(-1); });
}

void MainFrame::actOnDeviceResult(int result, uint64_t request) {
    // A result of a request the window no longer waits for (one that was
    // under way when the port was closed, or when a later request replaced
    // it) belongs to no step of the current sequence.
    if (request == 0 || request != awaitedRequest_) return;
    awaitedRequest_ = 0;
    // A view's result goes to the view that asked, whatever the window is
    // doing or showing now.
    if (SensorView* poster = std::exchange(requestPoster_, nullptr)) {
        poster->onRequestComplete(result);
        return;
    }
    switch (linkState_) {
        case kLinkBringingOnline:
            statusPanel_->setLed(result);
            if (result == 0) {
                if (bringOnlineFailures_ + 1 < 2) {
                    ++bringOnlineFailures_;
                    pauseThen(500, [this] { postUntilAccepted([d = device_] { return d->postBringOnline(-1); }); });
                } else {
                    setBusy(false);
                    statusPanel_->setLed(0);
                    linkState_ = kLinkIdle;
                    if (uikit::messageBoxById(118, platform::kMbRetryCancel | platform::kMbIconInformation, this) ==
                        platform::kIdRetry)
                        uikit::postMessage(this, uikit::kWmCommand, kCmdEstablishCommunications);
                    statusPanel_->setText(uikit::loadString(119));
                }
            } else {
                device_->putDataElement(kSecurityReleaseField, kSecurityReleaseCode);
                linkState_ = kLinkReleasingSecurity;
                postUntilAccepted([d = device_] { return d->postWrite(kSecurityReleaseField); });
            }
            break;
        case kLinkReleasingSecurity:
            setBusy(false);
            if (result == 1) {
                statusPanel_->setText(uikit::loadString(120));
                selectView(0);
                statusPanel_->setLed(1);
                linkState_ = kLinkIdle;
            } else {
                statusPanel_->setText(uikit::formatString(180, kSecurityReleaseField));
                statusPanel_->setLed(result);
            }
            break;
        case kLinkResettingFactoryDefaults:
            setBusy(false);
            if (result == 1) {
                uikit::postMessage(this, uikit::kWmCommand, kCmdEstablishCommunications);
                device_->setCommTimeout(kDefaultReplyTimeout);
                statusPanel_->setLed(1);
            } else {
                statusPanel_->setText(uikit::formatString(180, kResetFactoryDefaultsField));
                device_->setCommTimeout(kDefaultReplyTimeout);
                statusPanel_->setLed(result);
            }
            linkState_ = kLinkIdle;
            break;
        case kLinkStoringFactoryDefaults:
            setBusy(false);
            if (result == 1) {
                statusPanel_->setText(uikit::loadString(135));
                device_->setCommTimeout(kDefaultReplyTimeout);
                statusPanel_->setLed(1);
            } else {
                statusPanel_->setText(uikit::formatString(180, kStoreFactoryDefaultsField));
                device_->setCommTimeout(kDefaultReplyTimeout);
                statusPanel_->setLed(result);
            }
            linkState_ = kLinkIdle;
            break;
        case kLinkIdle:
            if (SensorView* current = view(currentView_)) current->onRequestComplete(result);
            break;
        case kLinkClosing:
            // The power cycle's own result: whatever was under way when the
            // close came is no longer awaited.
            closeEvent_.set();
            break;
        default: break;
    }
}

void MainFrame::postLostLink() { uikit::postMessage(this, kLostLinkMessage, lineNumber_->load()); }

void MainFrame::onLostLink(uint64_t line) {
    // The device may tell a lost line more than once; a notice about a line
    // that has been closed and replaced since is over.
    if (line != lineNumber_->load()) return;
    if (reconnecting_ == 1) return;
    reconnecting_ = 1;
    statusPanel_->setText(platform::formatTextOf("Lost communication with COM%d, trying to reconnect...", currentPort));
    statusPanel_->setLed(0);
    clearViewValues();
    if (device_->isCommMissing() == 1) {
        ++reconnectAttempts_;
        reconnectTimer_.start();
        closeDevicePort();
        if (device_->openPort(comPortPath(currentPort), 0, 0) == 1) {
            reconnectTimer_.stop();
            reconnectAttempts_ = 0;
            establishCommunications();
        }
    }
    reconnecting_ = 0;
}

void MainFrame::onReconnectTimer() {
    if (!reconnectTimer_.isActive()) return;  // stopped while this tick was held back
    if (reconnectAttempts_ < kMaxReconnectAttempts) {
        postLostLink();
        return;
    }
    reconnectTimer_.stop();
    const std::string question = platform::formatTextOf(
        "Serial communications port COM%d no longer exists, please check the connection and retry.", currentPort);
    if (uikit::messageBox(question, platform::kMbRetryCancel | platform::kMbIconQuestion, this) == platform::kIdRetry) {
        reconnectAttempts_ = 0;
        postLostLink();
    } else {
        uikit::postMessage(this, uikit::kWmClose);
    }
}

void MainFrame::selectPort() {
    PortSelectionDialog dialog(this, currentPort);
    if (dialog.doModal() != uikit::kDialogOk || dialog.getPort() == currentPort) return;
    const int port = dialog.getPort();
    closeDevicePort();
    clearViewValues();
    if (port == 0)
        device_->setDemoMode(1, demoFilePath_);
    else
        device_->setDemoMode(0, "");
    if (device_->openPort(comPortPath(port), 0, 1) == 1) {
        currentPort = port;
        statusPanel_->setPort(port);
        uikit::postMessage(this, uikit::kWmCommand, kCmdEstablishCommunications);
    } else {
        uikit::postMessage(this, uikit::kWmClose);
    }
}

void MainFrame::onCloseMessage() {
    if (closing_) return;
    closing_ = true;
    // Without an open port no power cycle can be done, and none waited for.
    if (parametersWritten_ == 1 && device_->isPortOpen()) {
        setBusy(true);
        linkState_ = kLinkClosing;
        closeEvent_.reset();
        postUntilAccepted([d = device_] { return d->postCyclePower(); });
        platform::Event* handles[] = {&closeEvent_};
        basekitWaitForAnyOfMultipleObjects(1, handles, basekitInfinite);
        setBusy(false);
    }
    closeApproved_ = true;
    close();
}

}  // namespace fieldsetup
