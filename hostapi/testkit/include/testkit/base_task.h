#pragma once
// The host's task base: something a test method runs, with a display name,
// an internal name, an enabled flag, its own error record and the method
// that owns it. The virtual operations continue the host's slot order after
// BaseModelWithChildren's (..., readConfig, writeConfig): getDisplayName,
// getEnabled, setEnabled, isEnablable, internalName(text), internalName(),
// getElements, setElements, preTestSetup, newDevice, startingTest,
// stoppingTest, beginSegment, endSegment, methodGainingFocus,
// methodLosingFocus.
#include <string>

#include "basekit/base_model.h"
#include "basekit/error.h"

class BaseDevice;
class Method;

class BaseTask : public BaseModelWithChildren {
public:
    const RuntimeClass* GetRuntimeClass() const override;
    static const RuntimeClass classBaseTask;

    // Keys of the host base, read and written before a derived class's own:
    // "InternalName" (text) and "Enabled" (integer); a missing key keeps the
    // member's current value.
    void readConfig(IniStorage* storage) override;
    void writeConfig(IniStorage* storage) override;

    // The name the host shows; derived classes assign displayName_ here and
    // return a copy. The base returns displayName_ as it stands.
    virtual std::string getDisplayName();
    virtual int getEnabled() { return enabled_; }
    virtual void setEnabled(int enabled) { enabled_ = enabled ? 1 : 0; }
    virtual int isEnablable() { return 1; }
    virtual void internalName(const std::string& name) { internalName_ = name; }
    virtual std::string internalName() const { return internalName_; }
    virtual int getElements() { return 0; }
    virtual void setElements(int) {}
    virtual int preTestSetup() { return 1; }
    virtual void newDevice(BaseDevice*) {}
    virtual int startingTest() { return 1; }
    virtual int stoppingTest() { return 1; }
    // Called by the host when the task becomes, and stops being, the current one.
    virtual void beginSegment() {}
    virtual void endSegment() {}
    virtual void methodGainingFocus() {}
    virtual void methodLosingFocus() {}

    // Why isValid failed, as the task filed it.
    const Error& getError() const { return error_; }
    Method* getMethod() const { return method_; }
    void setMethod(Method* method) { method_ = method; }

protected:
    std::string displayName_;
    Error error_;
    Method* method_ = nullptr;

private:
    std::string internalName_;
    int enabled_ = 1;
};
