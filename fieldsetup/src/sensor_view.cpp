/*
 * Implements the helpers shared by all views. Every device request goes through submit, which
 * records its kind, drops the kept failure and hands the request to the view's own channel. That
 * channel calls back into onRequestResult, which stores the whole result and passes a plain int to
 * onRequestComplete, where subclasses drive their sequences. The other helpers post busy, result
 * and status messages to the main window or ask it to reconnect.
 */
#include "sensor_view.h"

#include <QKeyEvent>

#include "main_frame.h"
#include "platform/text_format.h"
#include "window_messages.h"

namespace fieldsetup {

namespace {
using sensorlink::DeviceRequest;
}  // namespace

SensorView::SensorView(MainFrame* window, TavrixAnalogSerialDevice* sensor, const uikit::DialogTemplate* dialogTemplate)
    : uikit::BaseDialog(dialogTemplate),
      mainWindow(window),
      device(sensor),
      requests_(window->router(), sensor->requestRunner(), this) {}

void SensorView::onRequestComplete(int) {}

void SensorView::onRequestResult(const sensorlink::RequestResult& result) {
    lastResult_ = result;
    // lastResult_ is stored first, so code run from onRequestComplete, such as
    // takeWriteAndStoreResult, can read the whole result.
    onRequestComplete(result.outcome == sensorlink::RequestOutcome::Done ? result.result : 0);
}

void SensorView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        event->ignore();
        return;
    }
    uikit::BaseDialog::keyPressEvent(event);
}

void SensorView::submit(const DeviceRequest& request) {
    lastRequest_ = request.kind;
    keptFailure_.reset();
    requests_.submit(request, [this](const sensorlink::RequestResult& result) { onRequestResult(result); });
}

void SensorView::readField(uint8_t field) { submit(DeviceRequest::read(field)); }

void SensorView::writeField(uint8_t field, int value) { submit(DeviceRequest::write(field, value)); }

int SensorView::getField(uint8_t field) const { return device->getDataElement(field); }

void SensorView::downloadFirmware(const std::string& path, std::shared_ptr<sensorlink::DownloadWatch> watch) {
    submit(DeviceRequest::downloadFirmware(path, std::move(watch)));
}

void SensorView::bringOnline(int attempts) { submit(DeviceRequest::bringOnline(attempts)); }

// Any non-zero flag is posted as 1.
void SensorView::postBusy(int flag) { uikit::postMessage(mainWindow, kBusyMessage, flag ? 1 : 0); }

void SensorView::postResult(int result) { uikit::postMessage(mainWindow, kResultMessage, 0, result); }

void SensorView::postStatusText() { mainWindow->postStatusText(statusText); }

void SensorView::markParametersWritten() { mainWindow->markParametersWritten(); }

void SensorView::requestReconnect() {
    const bool afterWrite = lastRequest_ == DeviceRequest::Kind::Write;
    // If the window reports that it has stopped, the limit is appended to the failure text already
    // in statusText.
    if (mainWindow->reattemptAfterFailure(this, afterWrite) == ConnectionSupervisor::Reattempt::Stopped)
        statusText += platform::formatTextOf(" - automatic reattempt stopped after %d failed attempts in a row",
                                             ReattemptCounter::kMaxFailedRefreshes);
}

void SensorView::sequenceSucceeded() { mainWindow->sequenceSucceeded(this); }

void SensorView::keepFailureShown() { keptFailure_ = statusText; }

}  // namespace fieldsetup
