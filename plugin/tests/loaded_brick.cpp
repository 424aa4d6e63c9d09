/*
 * Loads the brick once through dlopen, resolves its two entry points with dlsym, and hands every
 * caller that same record, checked again on each call.
 */
#include "loaded_brick.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

const LoadedBrick& loadedBrick() {
    static const LoadedBrick brick = [] {
        LoadedBrick b;
        b.handle = ::dlopen(TAVRIX_BRICK_PATH, RTLD_NOW | RTLD_LOCAL);
        // A failed load leaves both entry points null, so the checks below report all three.
        if (b.handle == nullptr) return b;
        b.enumBrickDescriptors =
            reinterpret_cast<EnumBrickDescriptorsFunction>(::dlsym(b.handle, kBrickEnumBrickDescriptors));
        b.produceObject = reinterpret_cast<ProduceObjectFunction>(::dlsym(b.handle, kBrickProduceObject));
        return b;
    }();
    EXPECT_NE(brick.handle, nullptr) << TAVRIX_BRICK_PATH;
    EXPECT_NE(brick.enumBrickDescriptors, nullptr);
    EXPECT_NE(brick.produceObject, nullptr);
    return brick;
}
