#pragma once
// The base of the main window's views: a modeless child dialog of the main
// window with the helpers that ask the device and tell the window about busy
// phases, results and status texts.
//
// Each view asks the device through a request channel of its own: the result
// of its request reaches this view only, on the user-interface thread, after
// the window's pause before results; a newer request of the view, or the
// window letting the view's request go (the view is left, its dialog
// closes, the link is lost or established anew), drops the older result.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "request_router.h"
#include "sensorlink/tavrix_analog_serial_device.h"
#include "sensorlink/write_and_store_sequence.h"
#include "uikit/base_dialog.h"

namespace fieldsetup {

class MainFrame;

class SensorView : public uikit::BaseDialog {
public:
    SensorView(MainFrame* mainWindow, TavrixAnalogSerialDevice* device, const uikit::DialogTemplate* dialogTemplate);

    // A device request of this view has finished; 1 is success.
    virtual void onRequestComplete(int result);
    // The whole result of a request of this view. By default it calls
    // onRequestComplete with the device's result, or 0 for a request the
    // device never served (its port was closed).
    virtual void onRequestResult(const sensorlink::RequestResult& result);
    // Shows no sensor values: the link was lost or is being established
    // anew, and values of the sensor that was there must not pass for the
    // present sensor's.
    virtual void clearValues() {}

    const std::string& currentStatusText() const { return statusText; }

    // The view's request is queued, under way or about to be acted on.
    bool isRequestPending() const { return requests_.isWaiting(); }
    // Gives up the view's request: its result, when it comes, is dropped.
    void abandonRequest() { requests_.abandon(); }
    // A failure the view keeps on screen until its next request: the window,
    // once it has established communications anew, stays on this view and
    // shows the text with a red LED instead of moving on. Taking it shows it
    // once.
    std::optional<std::string> takeKeptFailure() { return std::exchange(keptFailure_, std::nullopt); }

protected:
    // Escape belongs to an in-place editor, which cancels its edit with it;
    // it never closes a view. What reaches the view goes on to the window
    // around it, so that a dialog hosting a view still takes Escape as Cancel.
    void keyPressEvent(QKeyEvent* event) override;

    // Device requests; the runner posts each as soon as the device is free
    // (the window goes on running meanwhile).
    void readField(uint8_t field);
    void writeField(uint8_t field, int value);
    int getField(uint8_t field) const;
    // `watch` (may be null) hears the download's progress and takes its cancel.
    void downloadFirmware(const std::string& path, std::shared_ptr<sensorlink::DownloadWatch> watch = {});
    // Brings the sensor online with `attempts` attempts (-1: the device's default).
    void bringOnline(int attempts);

    void postBusy(int flag);
    // The LED shows `result`: 1 green, kResultNone grey, any other red.
    void postResult(int result);
    // The window shows statusText as it is now, in turn with the view's
    // other messages.
    void postStatusText();
    void markParametersWritten();
    // Asks the window to establish communications again, if its automatic
    // re-attempt is on, and to read this view again afterwards. Call it
    // after statusText names the failure: when the window has stopped
    // re-attempting, statusText says so as well. After a failed write the
    // window re-establishes nothing: the user stays on the view, with its
    // entries and the error.
    void requestReconnect();
    // Tells the window that a sequence of this view ended well.
    void sequenceSucceeded();
    // Keeps statusText as the view's failure (see keptFailure).
    void keepFailureShown();

    // "Apply Changes": writes `writes` (at least one) in order, stores them
    // (0 to field 0x44) and reads every one back, one request at a time
    // through writeField and readField; first it brings the sensor online
    // when the sequence's rule asks for it (sensorlink::WriteAndStoreSequence).
    // The view hands each result of it to takeWriteAndStoreResult from
    // onRequestComplete.
    void startWriteAndStore(std::vector<sensorlink::FieldWrite> writes);
    // Moves the sequence on with the result of its request: posts the next
    // request, or, once it has ended, returns its outcome.
    std::optional<sensorlink::WriteAndStoreOutcome> takeWriteAndStoreResult(int result);
    // Ends an Apply as the window shows it: busy off; statusText
    // "Apply complete: 9 fields written and stored", the failed field, or every field the sensor
    // did not take with both values; the parameters marked written once
    // stored; a reconnection after a failed exchange (after a failed field,
    // only with `reconnectAfterFailedField`). Returns the result for the
    // status light: 1 only when everything was stored as written.
    int finishWriteAndStore(const sensorlink::WriteAndStoreOutcome& outcome, bool reconnectAfterFailedField = true);

    std::string statusText;
    MainFrame* const mainWindow;
    TavrixAnalogSerialDevice* const device;

private:
    void submit(const sensorlink::DeviceRequest& request);

    RequestChannel requests_;
    // The kind of the view's last request, and its whole result once it came.
    sensorlink::DeviceRequest::Kind lastRequest_ = sensorlink::DeviceRequest::Kind::Read;
    sensorlink::RequestResult lastResult_;
    std::optional<std::string> keptFailure_;
    std::optional<sensorlink::WriteAndStoreSequence> writeAndStore_;
};

}  // namespace fieldsetup
