#pragma once
// The test segment that updates the sensor's firmware when the production
// database says so: it reads the firmware version, looks it up in the
// enabled firmware rules, and when exactly one rule applies it sends the
// sensor into its bootloader, cycles its supply through the host's
// power-supply device, has the sensor device download the rule's file and
// counts the upload. A sensor for which no rule exists passes through
// untouched.
//
// The version read, and after a download the version read again once the
// sensor has restarted, go to the host's "_FirmwareBefore" and
// "_FirmwareAfter" variables when the host has them (testkit/variable.h).
//
// A rule's file is checked (readable, a whole-frame image of allowed size),
// and its Uploads (a count), before the sensor is sent into its bootloader:
// a sensor in its bootloader runs no firmware until an image arrives whole.
//
// The upload is counted once the download has begun, when the sensor's
// bootloader has accepted the image's first frame, in one transaction that
// holds the rule's row (plugin/firmware_rule_count.h), so that stations
// sharing the database lose no count. Counting at the rule check and taking
// the count back when no download follows would need a second write, seconds
// later, that a process killed or cut off from the database in between never
// makes, leaving a count with no download; counting when the download begins
// needs no undoing. The price is the other
// way round and smaller: a process killed between the first frame and the
// count's commit (one poll and one transaction) leaves a download uncounted.
// A count that fails then is a warning; the download goes on. After the
// download the status text says how it ended and what was counted.
//
// A run stopped after the enter-bootloader command was sent and before the
// download (endSegment with the segment cut short) switches the supply back
// on if the segment had switched it off, and warns that the sensor was sent
// to its bootloader and awaits a download; nothing is counted.
//
// The status window opens once the segment asks for event 102 (after the
// version is read) and shows the status texts from then on.
//
// Threads: newPoint and onStateEvent (the database check) on the host's
// thread; onDeviceResult on the device's worker thread. They share step and
// failures (atomic) and the status text (guarded). The download runs on the
// device's worker while the host's thread waits for it, for its whole length,
// and counts it there (the watch's flag, atomic, set by the worker).
#include <chrono>
#include <optional>
#include <string>

#include "plugin/base_tavrix_analog_test_segment.h"
#include "plugin/firmware_rule_count.h"
#include "sensorlink/device_request.h"

class BaseDevice;
class Channel;

class TavrixAnalogDownloadFirmwareTestSegment : public BaseTavrixAnalogTestSegment {
public:
    // The step machine's states, in the order an update passes them.
    enum Step : int32_t {
        kStepDone = -1,
        kStepReadVersion = 0,
        kStepAwaitVersion = 1,
        kStepAskForDatabaseCheck = 2,
        kStepAwaitDatabaseCheck = 3,
        kStepEnterBootloader = 4,
        kStepAwaitBootloader = 5,
        kStepTurnOffPower = 6,
        kStepWaitPowerOff = 7,
        kStepTurnOnPower = 8,
        kStepWaitPowerOn = 9,
        kStepDownload = 10,
        kStepNextSegment = 11,
        kStepPostTest = 12,
        // The sensor stopped answering: the abort is reported on the host's
        // thread, then the method goes to its post-test part.
        kStepSensorLost = 13,
    };
    // What checkFirmwareRules found.
    enum RuleCheck : int {
        kNoRule = -1,       // nothing to do
        kCheckFailed = 0,   // reported; the method goes to its post-test part
        kUpdateNeeded = 1,  // firmwareFile() names the image; the upload is counted once it begins
    };
    // Failed version reads that are repeated; one more ends the segment.
    static constexpr int kRetriedFailures = 3;
    // Seconds the supply stays off, and then on before the download; each
    // wait ends once strictly more have passed.
    static constexpr double kPowerWaitSeconds = 3.0;
    // The sensor's restart after a download.
    static constexpr unsigned long kRestartPauseMs = 1000;

    TavrixAnalogDownloadFirmwareTestSegment();

    const RuntimeClass* GetRuntimeClass() const override;
    static const RuntimeClass classTavrixAnalogDownloadFirmwareTestSegment;
    static BaseObject* CreateObject();

    // The sensor device, then the power supply of class powerSupplyClass or
    // else the host's first one ("No power supply device found"), then the
    // host's "_Time" channel.
    int isValid() override;
    // "PSDevClassName" (text, empty when absent), after the host base's keys.
    void readConfig(IniStorage* storage) override;
    void writeConfig(IniStorage* storage) override;
    std::string getDisplayName() override;
    // Clears what an earlier run of the segment left: the rule, the count,
    // the supply's state.
    void beginSegment() override;
    void newPoint() override;
    // Cut short between the enter-bootloader command and the download: the
    // supply on again and the specimen warned (see above); then the base's.
    void endSegment() override;
    void onDeviceResult(int result) override;
    // The database check, once the version has been read.
    void onStateEvent(long value) override;

    // Looks the sensor's firmware version up in the enabled rules; one rule
    // whose file is usable and whose Uploads is a count needs the update.
    // Failures (the database, several rules, the file, Uploads) go to the
    // specimen's warnings. Counts nothing.
    RuleCheck checkFirmwareRules();

    const std::string& powerSupplyClass() const { return powerSupplyClass_; }
    void setPowerSupplyClass(const std::string& className) { powerSupplyClass_ = className; }
    const std::string& firmwareFile() const { return rule_.firmwareFile; }
    BaseDevice* powerSupply() const { return powerSupply_; }

private:
    double now() const;
    // The three-second waits of steps 7 and 9.
    void waitThenGoTo(Step next);
    // The version text of the rules: field 0x47 as eight upper-case hex digits.
    std::string versionText() const;
    void download();
    // Counts the upload once `watch` tells that the download has begun; at
    // most once per download.
    void countOnceBegun(const sensorlink::DownloadWatch& watch);
    plugin::FirmwareUploadCount countUpload();
    // What the download's status texts add about the count.
    std::string countText() const;
    // The stop's account when the sensor was sent to its bootloader and the
    // download has not begun.
    void leaveSensorAwaitingDownload();

    std::string powerSupplyClass_;
    BaseDevice* powerSupply_ = nullptr;
    // The rule found by the check, and this download's count (none until
    // the download has begun). Host thread only.
    plugin::FirmwareRule rule_;
    std::optional<plugin::FirmwareUploadCount> count_;
    // The segment switched the supply off and has not switched it on again
    // (host thread only).
    bool supplyOff_ = false;
    Channel* timeChannel_ = nullptr;
    double waitStart_ = -1.0;  // host thread only
};
