#pragma once
// The entry points of a brick, the plug-in libraries that the host loads by
// file name: their names, as the host looks them up (dlsym), and their types.
// A brick exports them with C linkage. A brick need not export all four.
#include <string>

#include "basekit/object_array.h"

constexpr const char* kBrickProduceObject = "ProduceObject";
constexpr const char* kBrickGetRTC = "GetRTC";
constexpr const char* kBrickEnumBrickDescriptors = "EnumBrickDescriptors";
constexpr const char* kBrickEnumRTCs = "EnumRTCs";

// A new array of new BrickDescriptor objects, one per class the brick offers;
// the caller owns the array and its elements.
using EnumBrickDescriptorsFunction = ObjectArray* (*)();
// A new object of the named class (exact, case-sensitive name), or null; the
// caller owns it and deletes it through BaseObject's virtual destructor.
// Dialogs are BaseObjects too: reach the window with dynamic_cast.
using ProduceObjectFunction = BaseObject* (*)(std::string className);
