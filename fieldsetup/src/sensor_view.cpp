#include "sensor_view.h"

#include <QKeyEvent>

#include "main_frame.h"
#include "platform/text_format.h"
#include "window_messages.h"

namespace fieldsetup {

SensorView::SensorView(MainFrame* mainWindow_, TavrixAnalogSerialDevice* device_,
                       const uikit::DialogTemplate* dialogTemplate)
    : uikit::BaseDialog(dialogTemplate), mainWindow(mainWindow_), device(device_) {}

void SensorView::onRequestComplete(int) {}

void SensorView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        event->ignore();
        return;
    }
    uikit::BaseDialog::keyPressEvent(event);
}

void SensorView::readField(uint8_t field) {
    mainWindow->postUntilAccepted([d = device, field] { return d->postRead(field); }, this);
}

void SensorView::writeField(uint8_t field, int value) {
    device->putDataElement(field, value);
    mainWindow->postUntilAccepted([d = device, field] { return d->postWrite(field); }, this);
}

int SensorView::getField(uint8_t field) const { return device->getDataElement(field); }

void SensorView::downloadFirmware(const std::string& path) {
    mainWindow->postUntilAccepted([d = device, path] { return d->postDownloadFirmware(path); }, this);
}

void SensorView::postBusy(int flag) { uikit::postMessage(mainWindow, kBusyMessage, flag ? 1 : 0); }

void SensorView::postResult(int result) {
    uikit::postMessage(mainWindow, kResultMessage, 0, result);
}

void SensorView::postStatusText() { mainWindow->postStatusText(statusText); }

void SensorView::markParametersWritten() { mainWindow->markParametersWritten(); }

void SensorView::requestReconnect() {
    if (mainWindow->reattemptAfterFailure(this) == MainFrame::Reattempt::Stopped)
        statusText += platform::formatTextOf(" - automatic reattempt stopped after %d failed attempts in a row",
                                             MainFrame::kMaxFailedRefreshes);
}

void SensorView::sequenceSucceeded() { mainWindow->sequenceSucceeded(this); }

}  // namespace fieldsetup
