#pragma once
// The test segment that updates the sensor's firmware when the production
// database says so: it reads the firmware version, looks it up in the
// enabled firmware rules, and when exactly one rule applies it counts the
// upload, sends the sensor into its bootloader, cycles its supply through
// the host's power-supply device and has the sensor device download the
// rule's file. A sensor for which no rule exists passes through untouched.
//
// The version read, and after a download the version read again once the
// sensor has restarted, go to the host's "_FirmwareBefore" and
// "_FirmwareAfter" variables when the host has them (testkit/variable.h).
//
// A rule's file is checked (readable, a whole-frame image of allowed size)
// before the upload is counted and before the sensor is sent into its
// bootloader: a sensor in its bootloader runs no firmware until an image
// arrives whole.
//
// The upload is counted in the rule's row before the download starts, in one
// transaction that holds the row (plugin/firmware_rule_count.h), so that
// stations sharing the database lose no count; a count that fails is an
// abort report and no download. After the download the status text says
// whether the counted download succeeded, with the count.
//
// The status window opens once the segment asks for event 102 (after the
// version is read) and shows the status texts from then on.
//
// Threads: newPoint and onStateEvent (the database check) on the host's
// thread; onDeviceResult on the device's worker thread. They share step and
// failures (atomic) and the status text (guarded). The download runs on the
// device's worker while the host's thread waits for it, for its whole length.
#include <string>

#include "plugin/base_tavrix_analog_test_segment.h"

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
        kUpdateNeeded = 1,  // firmwareFile() names the image, the upload is counted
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
    void newPoint() override;
    void onDeviceResult(int result) override;
    // The database check, once the version has been read.
    void onStateEvent(long value) override;

    // Looks the sensor's firmware version up in the enabled rules; with one
    // rule whose file is usable, counts the upload. Failures (the database,
    // several rules, the file, the count) go to the specimen's warnings.
    RuleCheck checkFirmwareRules();

    const std::string& powerSupplyClass() const { return powerSupplyClass_; }
    void setPowerSupplyClass(const std::string& className) { powerSupplyClass_ = className; }
    const std::string& firmwareFile() const { return firmwareFile_; }
    BaseDevice* powerSupply() const { return powerSupply_; }

private:
    double now() const;
    // The three-second waits of steps 7 and 9.
    void waitThenGoTo(Step next);
    // The version text of the rules: field 0x47 as eight upper-case hex digits.
    std::string versionText() const;
    void download();

    std::string powerSupplyClass_;
    BaseDevice* powerSupply_ = nullptr;
    std::string firmwareFile_;  // host thread only
    long long countedUploads_ = 0;  // the rule's Uploads after this upload's count; host thread only
    Channel* timeChannel_ = nullptr;
    double waitStart_ = -1.0;  // host thread only
};
