#pragma once
// The brick loaded as the host loads it: dlopen by path, entry points by
// name. Loaded once for the test program and never unloaded (a host never
// unloads a brick).
#include "basekit/brick_interface.h"

struct LoadedBrick {
    void* handle = nullptr;
    EnumBrickDescriptorsFunction enumBrickDescriptors = nullptr;
    ProduceObjectFunction produceObject = nullptr;
};

// Fails the calling test (and returns an empty record) when the brick or an
// entry point cannot be found.
const LoadedBrick& loadedBrick();
