#pragma once
// A raw channel manager of the host: a named group of devices. Code looks
// devices up through the managers that the Platform lists (power supplies
// are found this way). The base keeps a list of (name, device) in the order
// added; a host may derive and answer from elsewhere. Devices are not owned.
// Thread-safe.
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class BaseDevice;

class RawChannelManager {
public:
    RawChannelManager() = default;
    virtual ~RawChannelManager() = default;
    RawChannelManager(const RawChannelManager&) = delete;
    RawChannelManager& operator=(const RawChannelManager&) = delete;

    // The names of the manager's devices, in the order they were added.
    virtual std::vector<std::string> getDeviceNames() const;
    // The device of that name (exact), or null.
    virtual BaseDevice* getDevice(const std::string& name) const;

    // Adds a device under a name; a name already present is refused (false).
    bool addDevice(const std::string& name, BaseDevice* device);
    void removeDevice(const std::string& name);

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, BaseDevice*>> devices_;
};
