#pragma once
// The host's device base: name, unit record, the one data-arrival callback,
// predefined commands and the virtual operations that devices override, in the
// host's slot order.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "basekit/callback.h"
#include "basekit/ini_storage.h"
#include "basekit/runtime_class.h"
#include "basekit/unit.h"
#include "devkit/predefined_command.h"
#include "platform/line_list.h"

class QWidget;  // the parent window type of the windowed host, only passed through

class BaseDevice : public BaseObject {
public:
    BaseDevice();
    ~BaseDevice() override;
    const RuntimeClass* GetRuntimeClass() const override;
    static const RuntimeClass classBaseDevice;

    virtual void Serialize() {}
    virtual void AssertValid() const {}
    virtual void Dump() const {}
    virtual int validate() { return 1; }
    virtual int isValid() { return 1; }
    virtual void readConfig(IniStorage* storage);
    virtual void writeConfig(IniStorage* storage);
    virtual std::string getDisplayName() const;
    virtual int init(const std::string& configuration);
    // Runs the predefined command of that internal name; the base knows none
    // and returns 0.
    virtual int executePDC(const std::string& command, void* argument);
    virtual int getDeviceData() { return 0; }
    virtual int getDeviceStatus() { return 0; }
    virtual int setDeviceData() { return 0; }
    virtual int getDeviceFlag() { return 0; }
    virtual void setDeviceFlags(int) {}
    virtual void resetDeviceFlags(int) {}
    virtual int getNonLinearCalFactors() { return 0; }
    virtual int isMotionControl() { return 0; }
    // 1 for a power supply, which switches its output through executePDC
    // ("TurnOffVoltage", "TurnOnVoltage"); the base answers 0.
    virtual int isPowerSupply() { return 0; }
    virtual int isMatrix() { return 0; }
    virtual int getPowerSupplyOutputs() { return 0; }
    virtual int isTemperatureChamber() { return 0; }
    virtual Unit* getUnit();
    virtual std::string getChannelName(long) { return {}; }
    // Installs the one result callback; a null callback removes it. Once it
    // returns, the callback it replaced is not running and never runs again,
    // so its target may be destroyed.
    virtual void uponDataArrival(const Callback* callback, int = 0, int = 1, int = 0);
    virtual void acknowledgeDataOutput() {}
    virtual int getStatsCapabilities() { return 0; }
    virtual int queryOptionsList() { return 0; }
    virtual int setData(double) { return 0; }
    virtual int setData(const std::string&) { return 0; }
    virtual double getData(long channel);
    virtual std::string getData(const std::string&) { return {}; }
    virtual int writeData() { return 0; }
    virtual int writePendingData() { return 0; }
    virtual int getAcknowledgeOutput() { return 0; }
    virtual int initialize() { return 1; }
    virtual int calibrate(QWidget* parent);
    virtual int requestData() { return 0; }
    virtual void setInputInternalName(const std::string&) {}
    virtual void newPoint() {}
    virtual int getCalibrationInfo() { return 0; }
    virtual void setDailyCalInfo() {}
    virtual std::string getClassName() const;
    virtual void setDataSentTime() {}
    virtual void suspendCallback(int) {}
    virtual void shutDown() {}
    virtual int tare() { return 0; }
    virtual platform::LineList* getCommunicationsLog() { return nullptr; }
    virtual int syncRead() { return 0; }
    virtual int syncWrite() { return 0; }
    virtual int checkForError() { return 0; }
    virtual int readData() { return 0; }
    virtual int parseString(const std::string&) { return 0; }
    virtual int performStats() { return 0; }
    virtual int readRegistry() { return 0; }
    virtual int writeRegistry() { return 0; }

    // The installed callback (a copy; empty when none).
    Callback getInputDataCb() const;
    // Takes ownership of a predefined command, registered under its internal name.
    void setPDC(const std::string& internalName, std::unique_ptr<PredefinedCommand> command);
    const PredefinedCommand* getPDC(const std::string& internalName) const;
    std::vector<const PredefinedCommand*> getPDCs() const;

    void setDisplayName(const std::string& name) { displayName_ = name; }
    void setClassName(const std::string& name) { className_ = name; }
    // The name of the object's run-time class record (what
    // Platform::findDeviceOfClass compares with).
    std::string runtimeClassName() const { return GetRuntimeClass()->className; }

protected:
    // Calls the installed callback, if any, on the calling thread.
    void executeCallback(long value) const;

private:
    // Held while a callback runs and while one is replaced; recursive so that
    // a callback may itself install another.
    mutable std::recursive_mutex callbackMutex_;
    Callback callback_;
    std::unique_ptr<Unit> unit_;
    std::map<std::string, std::unique_ptr<PredefinedCommand>> pdcs_;
    std::string displayName_;
    std::string className_;
};
