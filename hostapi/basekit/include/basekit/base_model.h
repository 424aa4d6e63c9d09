#pragma once
// The host's model bases: objects that check themselves and keep their
// settings in an IniStorage. The virtual operations follow the host's slot
// order after BaseObject's (GetRuntimeClass, destructor): Serialize,
// AssertValid, Dump, validate, isValid, readConfig, writeConfig.
#include <vector>

#include "basekit/ini_storage.h"
#include "basekit/runtime_class.h"

class BaseModel : public BaseObject {
public:
    const RuntimeClass* GetRuntimeClass() const override;
    static const RuntimeClass classBaseModel;

    virtual void Serialize() {}
    virtual void AssertValid() const {}
    virtual void Dump() const {}
    // 1 when the object (and whatever it holds) is ready to run; the base
    // asks isValid.
    virtual int validate() { return isValid(); }
    // 1 when the object itself is ready to run.
    virtual int isValid() { return 1; }
    virtual void readConfig(IniStorage*) {}
    virtual void writeConfig(IniStorage*) {}
};

// A model with child models (not owned: whoever created them deletes them).
class BaseModelWithChildren : public BaseModel {
public:
    const RuntimeClass* GetRuntimeClass() const override;
    static const RuntimeClass classBaseModelWithChildren;

    // 1 when isValid() of this object is 1 and every child validates; every
    // child is asked even after one failed, so each fills its own error.
    int validate() override;

    void addChild(BaseModel* child);
    void removeChild(BaseModel* child);
    const std::vector<BaseModel*>& children() const { return children_; }

private:
    std::vector<BaseModel*> children_;
};
