#pragma once
// Run-time class records: a class name, a create function and the base's
// record, looked up by name (the host's dynamic creation).
#include <memory>
#include <string>

class BaseObject;

struct RuntimeClass {
    const char* className;
    unsigned schema;
    BaseObject* (*createObject)();  // null when not creatable
    const RuntimeClass* baseClass;

    BaseObject* CreateObject() const { return createObject ? createObject() : nullptr; }
    bool isDerivedFrom(const RuntimeClass* other) const;

    // Records register themselves (see TAVRIX_REGISTER_CLASS); lookup by name.
    static const RuntimeClass* fromName(const std::string& name);
    static void registerClass(const RuntimeClass* record);
};

class BaseObject {
public:
    virtual const RuntimeClass* GetRuntimeClass() const;
    virtual ~BaseObject() = default;
    static const RuntimeClass classBaseObject;
};

// Registers a record at load time, so that fromName finds it.
struct RuntimeClassRegistration {
    explicit RuntimeClassRegistration(const RuntimeClass* record) { RuntimeClass::registerClass(record); }
};
