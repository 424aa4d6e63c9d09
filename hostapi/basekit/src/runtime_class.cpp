/*
 * Keeps a name-to-record table of runtime class records behind one mutex, and tests derivation by
 * walking a record's chain of base records.
 */
#include "basekit/runtime_class.h"

#include <map>
#include <mutex>

namespace {
std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
// Function-local statics are built on first use, so a registration from another static initializer
// finds the map and mutex already constructed.
std::map<std::string, const RuntimeClass*>& records() {
    static std::map<std::string, const RuntimeClass*> r;
    return r;
}
}  // namespace

const RuntimeClass BaseObject::classBaseObject{"BaseObject", 0xFFFF, nullptr, nullptr};

const RuntimeClass* BaseObject::GetRuntimeClass() const { return &classBaseObject; }

bool RuntimeClass::isDerivedFrom(const RuntimeClass* other) const {
    // A record counts as derived from itself; the walk ends at a null base.
    for (const RuntimeClass* r = this; r; r = r->baseClass)
        if (r == other) return true;
    return false;
}

void RuntimeClass::registerClass(const RuntimeClass* record) {
    std::lock_guard lock(registryMutex());
    // A later record with the same name replaces the earlier one.
    records()[record->className] = record;
}

const RuntimeClass* RuntimeClass::fromName(const std::string& name) {
    std::lock_guard lock(registryMutex());
    auto it = records().find(name);
    return it == records().end() ? nullptr : it->second;
}
