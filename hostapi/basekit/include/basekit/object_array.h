#pragma once
// An array of object pointers, as the host hands them across a library
// boundary. It does not own its elements: whoever receives the array decides
// (deleteAll deletes them where ownership came with the array).
#include <cstddef>
#include <vector>

#include "basekit/runtime_class.h"

class ObjectArray : public BaseObject {
public:
    void add(BaseObject* object) { items_.push_back(object); }
    std::size_t size() const { return items_.size(); }
    BaseObject* at(std::size_t index) const { return items_.at(index); }
    const std::vector<BaseObject*>& items() const { return items_; }
    // Deletes every element and empties the array.
    void deleteAll();

private:
    std::vector<BaseObject*> items_;
};
