/*
 * Registers BaseTask's runtime class and stores the task's internal name and enabled flag in an
 * IniStorage; a null storage makes both methods do nothing.
 */
#include "testkit/base_task.h"

const RuntimeClass BaseTask::classBaseTask{"BaseTask", 0xFFFF, nullptr,
                                           &BaseModelWithChildren::classBaseModelWithChildren};

const RuntimeClass* BaseTask::GetRuntimeClass() const { return &classBaseTask; }

void BaseTask::readConfig(IniStorage* storage) {
    if (storage == nullptr) return;
    // The current members are passed as defaults, so keys that are not in the storage leave them
    // unchanged.
    internalName_ = storage->getValue("InternalName", internalName_);
    enabled_ = static_cast<int>(storage->getNumber("Enabled", enabled_, kFlagRange));
}

void BaseTask::writeConfig(IniStorage* storage) {
    if (storage == nullptr) return;
    storage->setValue("InternalName", internalName_);
    // The flag is written as a long so that readConfig can read it back as a number.
    storage->setValue("Enabled", static_cast<long>(enabled_));
}

std::string BaseTask::getDisplayName() { return displayName_; }
