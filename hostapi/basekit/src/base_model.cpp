/*
 * Defines the run-time class records of BaseModel and BaseModelWithChildren, neither creatable,
 * and the child list of BaseModelWithChildren. Its validate() combines the parent's own isValid()
 * with the validate() of every child.
 */
#include "basekit/base_model.h"

#include <algorithm>

const RuntimeClass BaseModel::classBaseModel{"BaseModel", 0xFFFF, nullptr, &BaseObject::classBaseObject};
const RuntimeClass BaseModelWithChildren::classBaseModelWithChildren{"BaseModelWithChildren", 0xFFFF, nullptr,
                                                                     &BaseModel::classBaseModel};

const RuntimeClass* BaseModel::GetRuntimeClass() const { return &classBaseModel; }
const RuntimeClass* BaseModelWithChildren::GetRuntimeClass() const { return &classBaseModelWithChildren; }

int BaseModelWithChildren::validate() {
    // Only an exact 1 from isValid() counts as valid. The loop goes on after a failing child, so
    // every child still runs its own check, and any result other than 1 makes the whole result 0.
    int result = isValid() == 1 ? 1 : 0;
    for (BaseModel* child : children_)
        if (child->validate() != 1) result = 0;
    return result;
}

void BaseModelWithChildren::addChild(BaseModel* child) {
    // A null child is dropped. The same pointer added twice is kept twice.
    if (child != nullptr) children_.push_back(child);
}

// Removes every copy of the pointer from the list but does not delete the child.
void BaseModelWithChildren::removeChild(BaseModel* child) { std::erase(children_, child); }
