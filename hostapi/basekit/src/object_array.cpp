/*
 * deleteAll deletes each element through BaseObject's virtual destructor, then clears the array so
 * that it holds no dangling pointers.
 */
#include "basekit/object_array.h"

void ObjectArray::deleteAll() {
    for (BaseObject* object : items_) delete object;
    items_.clear();
}
