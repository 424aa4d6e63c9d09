/*
 * Keeps the application's display name behind a mutex, so it can be set and read from any thread;
 * it reads empty until it is set.
 */
#include "uikit/string_resources.h"

#include <mutex>

namespace uikit {
namespace {
std::mutex nameMutex;
std::string displayName;
}  // namespace

void setAppDisplayName(const std::string& name) {
    std::lock_guard lock(nameMutex);
    displayName = name;
}

std::string appDisplayName() {
    std::lock_guard lock(nameMutex);
    return displayName;
}

}  // namespace uikit
