#include "plugin/tavrix_analog_download_firmware_test_segment.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>

#include "basekit/sql_connection.h"
#include "devkit/base_device.h"
#include "devkit/platform_services.h"
#include "plugin/brick_strings.h"
#include "plugin/firmware_rule_count.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/firmware_file_check.h"
#include "sensorlink/tavrix_analog_serial_device.h"
#include "testkit/method.h"
#include "testkit/uninterruptible_work.h"
#include "testkit/variable_manager.h"

namespace {

namespace field = sensorlink::field;
using Segment = TavrixAnalogDownloadFirmwareTestSegment;

constexpr double kNoWaitYet = -1.0;

const RuntimeClassRegistration registration(&Segment::classTavrixAnalogDownloadFirmwareTestSegment);

template <class... Args>
std::string formatted(const char* pattern, Args... args) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

// The sensor's line: 4800 baud, ten bits a byte.
constexpr double kLineBytesPerSecond = 480.0;

// What the download of an image of `size` bytes has done so far and about
// how long the rest takes: at the pace of the frames accepted so far, or
// before the first (and before the burner has read the image) at the line's.
std::string downloadProgress(const FirmwareBurner& burner, std::size_t size,
                             std::chrono::steady_clock::duration elapsed) {
    const std::size_t written = burner.imageSize() == size ? std::min(burner.bytesWritten(), size) : 0;
    const double left = static_cast<double>(size - written);
    const double seconds = written == 0 ? left / kLineBytesPerSecond
                                        : std::chrono::duration<double>(elapsed).count() * left /
                                              static_cast<double>(written);
    return formatted("the firmware download (%zu of %zu bytes sent, about %.0f s left)", written, size, seconds);
}

// Tells the host the sensor's firmware version, in the host's variable of
// that name when it has one (the stand-in host records it with the run).
void tellHostFirmwareVersion(const char* variableName, const std::string& version) {
    if (Variable* variable = VariableManager::instance()->getVariable(variableName)) variable->setValue(version);
}

}  // namespace

const RuntimeClass Segment::classTavrixAnalogDownloadFirmwareTestSegment{
    "TavrixAnalogDownloadFirmwareTestSegment", 0xFFFF, &Segment::CreateObject,
    &BaseTavrixAnalogTestSegment::classBaseTavrixAnalogTestSegment};

BaseObject* Segment::CreateObject() { return new TavrixAnalogDownloadFirmwareTestSegment; }

const RuntimeClass* Segment::GetRuntimeClass() const { return &classTavrixAnalogDownloadFirmwareTestSegment; }

Segment::TavrixAnalogDownloadFirmwareTestSegment() {
    // The segment asks for event 102 itself, once the version is known; the
    // status window opens then and shows the update's progress and outcome.
    useStatusWindow_ = 0;
    statusWindowOnStateEvent_ = true;
}

int Segment::isValid() {
    int result = BaseTavrixAnalogTestSegment::isValid();
    if (result == 1) {
        powerSupply_ = Platform::instance()->findDeviceOfClass(powerSupplyClass_);
        if (powerSupply_ == nullptr) powerSupply_ = firstPowerSupply();
        if (powerSupply_ == nullptr) {
            error_.set(1, plugin::kStringNoPowerSupplyFound, errorSource_, resourceModule_, 0, 0, 0);
            result = 0;
        }
    }
    timeChannel_ = VariableManager::instance()->getChannel(kTimeChannel);
    if (result == 1 && timeChannel_ == nullptr) {
        // The power waits have no clock without it.
        error_ = Error(std::string("The host has no \"") + kTimeChannel + "\" channel", errorSource_);
        result = 0;
    }
    return result;
}

void Segment::readConfig(IniStorage* storage) {
    BaseTavrixAnalogTestSegment::readConfig(storage);
    if (storage == nullptr) return;
    powerSupplyClass_ = storage->getValue("PSDevClassName", "");
}

void Segment::writeConfig(IniStorage* storage) {
    BaseTavrixAnalogTestSegment::writeConfig(storage);
    if (storage == nullptr) return;
    storage->setValue("PSDevClassName", powerSupplyClass_);
}

std::string Segment::getDisplayName() {
    displayName_ = "Tavrix Analog Download Firmware";
    return displayName_;
}

void Segment::beginSegment() {
    rule_ = plugin::FirmwareRule{};
    count_.reset();
    supplyOff_ = false;
    BaseTavrixAnalogTestSegment::beginSegment();
}

void Segment::endSegment() {
    // Before the base closes the status window, so the account is shown.
    // The worker may still move the step from kStepAwaitBootloader to
    // kStepTurnOffPower (the command's result): both mean the same here.
    switch (step_.load()) {
        case kStepAwaitBootloader:
        case kStepTurnOffPower:
        case kStepWaitPowerOff:
        case kStepTurnOnPower:
        case kStepWaitPowerOn:
        case kStepDownload:  // not asked for yet: download() leaves this step before it returns
            leaveSensorAwaitingDownload();
            break;
        default:  // before the command, or the segment's end already told
            break;
    }
    BaseTavrixAnalogTestSegment::endSegment();
}

void Segment::leaveSensorAwaitingDownload() {
    std::string supply;
    if (supplyOff_) {
        supplyOff_ = powerSupply_->executePDC("TurnOnVoltage", nullptr) != 1;
        supply = supplyOff_ ? "; switching its supply back on failed, the supply is off"
                            : "; its supply was switched back on";
    }
    showStatus("Stopped before the firmware download: the sensor was sent to its bootloader and awaits a firmware "
               "download (no download counted)" +
               supply);
    reportAbort(statusText());
    step_ = kStepDone;
}

double Segment::now() const { return timeChannel_->getValue(-1); }

std::string Segment::versionText() const {
    return formatted("%08X", static_cast<unsigned>(getField(field::kFirmwareVersion)));
}

void Segment::newPoint() {
    switch (step_.load()) {
        case kStepReadVersion:
            waitStart_ = kNoWaitYet;
            step_ = kStepAwaitVersion;
            readField(field::kFirmwareVersion);
            break;
        case kStepAskForDatabaseCheck:
            step_ = kStepAwaitDatabaseCheck;
            performStateHandshake();
            break;
        case kStepEnterBootloader:
            step_ = kStepAwaitBootloader;
            showStatus("Sending enter bootloader command...");
            writeField(field::kEnterBootloader, sensorlink::kSecurityReleaseCode);
            break;
        case kStepTurnOffPower:
            step_ = kStepWaitPowerOff;
            showStatus("Turning power off...");
            // Marked first: a stop must switch on a supply that may be off
            // even when the command reported a failure.
            supplyOff_ = true;
            powerSupply_->executePDC("TurnOffVoltage", nullptr);
            break;
        case kStepWaitPowerOff:
            waitThenGoTo(kStepTurnOnPower);
            break;
        case kStepTurnOnPower:
            step_ = kStepWaitPowerOn;
            showStatus("Turning power on...");
            supplyOff_ = powerSupply_->executePDC("TurnOnVoltage", nullptr) != 1;
            break;
        case kStepWaitPowerOn:
            waitThenGoTo(kStepDownload);
            break;
        case kStepDownload:
            download();
            break;
        case kStepNextSegment:
            goToNextSegment();
            break;
        case kStepSensorLost:
            // Without a warning the specimen would pass with the rest of
            // its method not run.
            reportAbort(statusText());
            step_ = kStepDone;
            getMethod()->gotoPostTest(0);
            break;
        case kStepPostTest:
            goToPostTest();
            break;
        default:  // waiting for a device result or the database check, or done
            break;
    }
}

void Segment::waitThenGoTo(Step next) {
    if (waitStart_ == kNoWaitYet) {
        showStatus(formatted("Waiting for %.0f sec...", kPowerWaitSeconds));
        waitStart_ = now();
    } else if (now() - waitStart_ > kPowerWaitSeconds) {
        waitStart_ = kNoWaitYet;
        step_ = next;
    }
}

void Segment::download() {
    // The device's worker runs the burner on its line with the download's
    // reply time, as it runs every exchange; this thread waits for it (with
    // the bound of the largest image), and counts the upload while it waits,
    // once the bootloader has accepted the first frame.
    // The sensor restarts after the download: the request path gives it that
    // rest before whatever goes to it next.
    sensorlink::RequestPolicy restart;
    restart.rest = std::chrono::milliseconds(kRestartPauseMs);
    sensorlink::BlockingRequester requester(device_->requestRunner(), restart);
    std::atomic<bool> abandoned{false};
    // The watch wakes this thread as frames go out: the upload is counted
    // here once the bootloader has accepted the first.
    sensorlink::FirmwareObserver observer;
    observer.progress = [&requester](const sensorlink::FirmwareProgress& progress) {
        testkit::UninterruptibleWork::tellChanged();
        if (progress.framesWritten > 0) requester.wake();
    };
    const auto watch = std::make_shared<sensorlink::DownloadWatch>(std::move(observer));
    sensorlink::RequestResult result;
    {
        // An interrupt lets the download end first: cut, it leaves the
        // sensor without firmware. Only the operator's insistence gives it up.
        const std::size_t imageBytes = sensorlink::checkFirmwareFile(rule_.firmwareFile).bytes;
        const auto started = std::chrono::steady_clock::now();
        const testkit::UninterruptibleWork work(
            [this, imageBytes, started] {
                return testkit::UninterruptibleWork::Account{
                    downloadProgress(device_->firmwareBurner(), imageBytes, std::chrono::steady_clock::now() - started),
                    "the sensor in its bootloader without firmware until a new download"};
            },
            [this, &requester, &abandoned] {
                abandoned = true;
                device_->cancelFirmwareDownload();
                requester.cancel();
            });
        showStatus("Downloading firmware...");
        result = requester.run(sensorlink::DeviceRequest::downloadFirmware(rule_.firmwareFile, watch), {},
                               [this, &watch] { countOnceBegun(*watch); });
    }
    // The observer is let go before the requester; a first frame accepted as
    // the wait ended (a short image, or an abandoned download) is counted here.
    watch->detach();
    countOnceBegun(*watch);
    // A download that ended whole before the interrupt reached it stands.
    const bool downloaded = result.ok();
    if (!downloaded && abandoned.load()) {
        // The host stops the run: the segment ends stopped, not in the
        // post-test part, with the sensor's state in the warnings.
        showStatus("Firmware download abandoned" + countText());
        reportAbort("Firmware download abandoned by an interrupt: the sensor is in its bootloader and needs a new "
                    "firmware download");
        step_ = kStepDone;
        return;
    }
    if (downloaded) {
        showStatus("Firmware downloaded" + countText());
        // The version the sensor runs now, once it has restarted (the rest
        // above, not this read's owner's); a failed read leaves it unknown
        // and the segment's verdict as it is.
        if (sensorlink::BlockingRequester(device_->requestRunner())
                .run(sensorlink::DeviceRequest::read(field::kFirmwareVersion))
                .ok()) {
            tellHostFirmwareVersion(kFirmwareAfterVariable, versionText());
            showStatus("Firmware version after the download: " + versionText());
        } else {
            showStatus("Firmware version after the download: not read (the sensor did not answer)");
        }
        step_ = kStepNextSegment;
        return;
    }
    showStatus("Error downloading firmware" + countText());
    reportAbort(statusText());
    step_ = kStepPostTest;
}

void Segment::countOnceBegun(const sensorlink::DownloadWatch& watch) {
    // Counted when it happens rather than at the rule check and taken back
    // later: a take-back that a killed process never makes would leave a
    // count with no download (see the header).
    if (count_ || !watch.firstFrameAccepted.load()) return;
    count_ = countUpload();
    if (count_->counted) {
        showStatus(formatted("Download begun: counted in [Tavrix Firmware Rules], Uploads now %lld",
                             count_->uploadsNow));
        return;
    }
    // The sensor is taking the image: the download goes on, uncounted.
    showStatus("Download begun but not counted in [Tavrix Firmware Rules]: " + count_->reason);
    reportAbort(statusText());
}

plugin::FirmwareUploadCount Segment::countUpload() {
    SQLConnection connection;
    connection.setServer(sqlServer_);
    connection.setDatabase(sqlDatabase_);
    if (connection.open() != 1) return {false, connection.getErrorMessage(), 0};
    plugin::FirmwareUploadCount counted = plugin::countFirmwareUpload(connection, rule_);
    connection.close();
    return counted;
}

std::string Segment::countText() const {
    if (!count_) return " (the bootloader accepted no frame: no download counted)";
    if (!count_->counted) return " (download not counted in [Tavrix Firmware Rules])";
    return formatted(" (download counted in [Tavrix Firmware Rules], Uploads now %lld)", count_->uploadsNow);
}

void Segment::onDeviceResult(int result) {
    const int32_t at = step_.load();
    if (result == plugin::kRequestSucceeded) {
        failures_ = 0;
        step_ = at + 1;
        return;
    }
    if (at == kStepAwaitBootloader) {
        // The sensor may have gone into its bootloader without answering.
        step_ = kStepTurnOffPower;
        return;
    }
    if (++failures_ <= kRetriedFailures) {
        step_ = at - 1;
        return;
    }
    setStatusText(formatted("Unable to communicate with sensor, step %d", static_cast<int>(at)));
    step_ = kStepSensorLost;
}

void Segment::onStateEvent(long) {
    if (step_.load() != kStepAwaitDatabaseCheck) return;  // not asked for by this segment
    const std::string version = versionText();
    tellHostFirmwareVersion(kFirmwareBeforeVariable, version);
    // The status window's texts are the segment's account in the run's
    // report: what was read, what the rules said, what was sent.
    showStatus("Firmware version read: " + version);
    showStatus("Checking firmware revision in database");
    const RuleCheck check = checkFirmwareRules();
    // Without a download the sensor keeps the version it has.
    if (check != kUpdateNeeded) tellHostFirmwareVersion(kFirmwareAfterVariable, version);
    switch (check) {
        case kNoRule:
            showStatus("No rule for firmware " + version + ": the sensor keeps its firmware");
            step_ = kStepNextSegment;
            break;
        case kCheckFailed:
            showStatus("Firmware rule check failed: no download");
            step_ = kStepPostTest;
            break;
        case kUpdateNeeded:
            showStatus("Rule found for firmware " + version + ": download of " + rule_.firmwareFile);
            step_ = kStepEnterBootloader;
            break;
    }
}

Segment::RuleCheck Segment::checkFirmwareRules() {
    SQLConnection connection;
    connection.setServer(sqlServer_);
    connection.setDatabase(sqlDatabase_);
    if (connection.open() != 1) {
        reportAbort(connection.getErrorMessage());
        return kCheckFailed;
    }
    rule_ = plugin::findFirmwareRule(connection, versionText(),
                                     getMethod() ? getMethod()->getFolder() : std::string());
    connection.close();
    switch (rule_.outcome) {
        case plugin::FirmwareRule::Outcome::NoRule:
            return kNoRule;
        case plugin::FirmwareRule::Outcome::Failed:
            reportAbort(rule_.reason);
            return kCheckFailed;
        case plugin::FirmwareRule::Outcome::Found:
            break;
    }
    return kUpdateNeeded;
}
