#pragma once
// The common base of the brick's sensor test segments. It finds the sensor
// device, asks it for work through the device's request runner as the owner
// of the segment's requests, hands each result of its own requests to the
// derived segment's step machine (onDeviceResult), performs the
// state-machine handshake that opens the status window (event 101 raised as
// the segment begins, the window made when event 102 arrives), and offers the
// field reads and writes, the abort report, the test status and the
// power-supply list that the derived segments share.
//
// Threads: isValid, beginSegment, newPoint and endSegment run on the host's
// sequencing thread, which is also the thread that delivers event 102 and so
// owns the status window (the user-interface thread). onDeviceResult runs on
// the device's worker thread (or at once on the asking thread when the port
// is closed). What both touch is atomic (step, failures) or guarded (the
// status text).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "basekit/callback.h"
#include "basekit/object_array.h"
#include "platform/module_handle.h"
#include "plugin/host_registry.h"
#include "sensorlink/request_runner.h"
#include "testkit/base_test_segment.h"
#include "uikit/status_window.h"

class BaseDevice;
class TavrixAnalogSerialDevice;

namespace plugin {

// The device class the segments look for.
constexpr const char* kSensorDeviceClass = "TavrixAnalogSerialDevice";
// The test status a segment sets when it failed while the method goes on.
constexpr int kTestStatusSegmentFailed = 30;
// Device request results as onDeviceResult gets them: 1 success, 0 failure.
constexpr int kRequestSucceeded = 1;
constexpr int kRequestFailed = 0;

}  // namespace plugin

class BaseTavrixAnalogTestSegment : public BaseTestSegment {
public:
    BaseTavrixAnalogTestSegment();
    ~BaseTavrixAnalogTestSegment() override;
    BaseTavrixAnalogTestSegment(const BaseTavrixAnalogTestSegment&) = delete;
    BaseTavrixAnalogTestSegment& operator=(const BaseTavrixAnalogTestSegment&) = delete;

    const RuntimeClass* GetRuntimeClass() const override;
    static const RuntimeClass classBaseTavrixAnalogTestSegment;
    static BaseObject* CreateObject();

    // Finds the sensor device; 0 with "No Tavrix Analog Device Found" in the
    // error record when the host has none.
    int isValid() override;
    // step and failures to 0, the segment's requests opened with the
    // device's runner, and, with the status window in use, the state-machine
    // handshake.
    void beginSegment() override;
    // Closes the status window (posted, not waited for), gives up the
    // segment's request (once it returns no onDeviceResult runs, also not for
    // a request still under way) and removes the event-102 handler.
    void endSegment() override;

    // The derived segment's step machine: the segment's own finished request
    // (kRequestSucceeded or kRequestFailed), once per request, on the
    // device's worker thread; a request that the port being closed refuses
    // fails at once, on the thread that asked. The base does nothing.
    virtual void onDeviceResult(int result);
    // Event 102 arrived; `value` is a window that can parent a dialog
    // (windowFromEventValue). The base does nothing.
    virtual void onStateEvent(long value);

    // Every device of the host whose isPowerSupply() is 1, walking the raw
    // channel managers in order and each manager's names in order. The
    // caller deletes the array, not the devices.
    static ObjectArray* findPowerSupplies();
    // The first of them, or null.
    static BaseDevice* firstPowerSupply();

    // What the host and tests may look at.
    int step() const { return step_.load(); }
    int failures() const { return failures_.load(); }
    std::string statusText() const;
    const std::string& sqlServer() const { return sqlServer_; }
    const std::string& sqlDatabase() const { return sqlDatabase_; }
    TavrixAnalogSerialDevice* device() const { return device_; }
    // The status window, as the owner of a question about it; null when
    // none is open. Touch it only on the user-interface thread.
    QWidget* statusWindow() const;

protected:
    // Asks for a read of the field and returns at once; the device's runner
    // posts it as soon as the device is free, and onDeviceResult follows
    // (the value is then in the field table). A device whose port is closed
    // serves nothing: the request fails at once (onDeviceResult(0) on this
    // thread). A segment has one request at a time: a new one gives up the
    // one before. Only between beginSegment and endSegment.
    void readField(int field);
    // The same for a write of `value` into the field.
    void writeField(int field, int32_t value);
    int32_t getField(int field) const;
    // Shows the status text in the status window, if it is open.
    void showStatus();
    // Sets the status text, then shows it.
    void showStatus(const std::string& text);
    // Adds "Abort in <runtime class> : <message>" to the current specimen's
    // warnings; dropped when there is no current specimen.
    void reportAbort(const std::string& message);
    // Sets the host variable "_TestStatus", if there is one.
    void setTestStatus(int status);
    void setStatusText(const std::string& text);
    // Adds the event-102 handler and raises event 101.
    void performStateHandshake();
    // Asks for the bring-online request (`attempts` tries) the way readField asks.
    void requestBringOnline(int attempts);
    // How the request path treats the segment's requests (the sensor's rest
    // before each, the tries of a failing one); the base asks for neither.
    virtual sensorlink::RequestPolicy requestPolicy();
    // The step machine's way out: the step becomes kStepFinished, then the
    // method moves on to its next segment, or to its post test.
    void goToNextSegment();
    void goToPostTest();
    // A failure that ends the segment: the text becomes the status text and
    // goes into the specimen's warnings; unless it aborts the method, the
    // test status is set to failed. The caller then steps to the post test
    // (aborting) or to the next segment.
    void reportFailure(const std::string& text, bool abortsMethod);

    // The step of a segment that has finished (each segment's kStepDone).
    static constexpr int32_t kStepFinished = -1;

    TavrixAnalogSerialDevice* device_ = nullptr;
    std::string errorSource_;
    std::string sqlServer_;
    std::string sqlDatabase_;
    platform::ModuleHandle resourceModule_ = nullptr;
    std::atomic<int32_t> step_{0};
    std::atomic<int32_t> failures_{0};
    int useStatusWindow_ = 1;
    // With useStatusWindow_ 0: the status window still opens when event 102
    // arrives, for a segment that performs the handshake itself.
    bool statusWindowOnStateEvent_ = false;

private:
    void submit(const sensorlink::DeviceRequest& request);
    void stateEventArrived(long value);

    mutable std::mutex statusTextMutex_;
    std::string statusText_;  // guarded by statusTextMutex_
    // The owner of the segment's requests from beginSegment to endSegment
    // (host thread only; its handler runs on the worker).
    std::unique_ptr<sensorlink::RequestOwner> requests_;
    std::unique_ptr<Callback> stateCallback_;
    // Opened at event 102, closed at endSegment; its texts may come from the
    // device's worker as well as the host's thread.
    mutable std::mutex statusWindowMutex_;
    std::unique_ptr<uikit::StatusWindow> statusWindow_;  // guarded by statusWindowMutex_
};
