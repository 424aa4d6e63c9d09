#pragma once
// The brick's two entry points, exported by name with C linkage (see
// basekit/brick_interface.h for the host's side). The host finds them with
// dlsym; nothing links them.
#include <string>

#include "basekit/object_array.h"

#define TAVRIX_BRICK_EXPORT extern "C" __attribute__((visibility("default")))

// Fourteen new BrickDescriptor objects in a new array; the caller owns both.
TAVRIX_BRICK_EXPORT ObjectArray* EnumBrickDescriptors();
// A new object of the named class, or null for any name the brick does not
// produce (the name is compared exactly, case included).
TAVRIX_BRICK_EXPORT BaseObject* ProduceObject(std::string className);
