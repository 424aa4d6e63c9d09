/*
 * Keeps (name, device) pairs in a vector under one mutex, searched linearly by exact name. This
 * keeps the order of addition.
 */
#include "devkit/raw_channel_manager.h"

#include <algorithm>

std::vector<std::string> RawChannelManager::getDeviceNames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& entry : devices_) names.push_back(entry.first);
    return names;
}

BaseDevice* RawChannelManager::getDevice(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const auto it = std::ranges::find(devices_, name, &std::pair<std::string, BaseDevice*>::first);
    return it == devices_.end() ? nullptr : it->second;
}

bool RawChannelManager::addDevice(const std::string& name, BaseDevice* device) {
    std::lock_guard lock(mutex_);
    // A null device is refused, as is a name already present.
    if (device == nullptr ||
        std::ranges::find(devices_, name, &std::pair<std::string, BaseDevice*>::first) != devices_.end())
        return false;
    devices_.emplace_back(name, device);
    return true;
}

void RawChannelManager::removeDevice(const std::string& name) {
    std::lock_guard lock(mutex_);
    // Removing an absent name does nothing.
    std::erase_if(devices_, [&](const auto& entry) { return entry.first == name; });
}
