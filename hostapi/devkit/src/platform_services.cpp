/*
 * Keeps the process-wide lists of devices and raw channel managers under one mutex, and offers
 * small text parsers. Lookups hand out copies of the lists or raw pointers, and nothing here owns
 * what it lists. A null pointer, or one already listed, is ignored when added.
 */
#include "devkit/platform_services.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "devkit/base_device.h"
#include "devkit/raw_channel_manager.h"

Platform* Platform::instance() {
    // Never destroyed: devices may be taken out while the process ends.
    static auto* platform = new Platform;
    return platform;
}

BaseDevice* Platform::findDeviceOfClass(const std::string& className) const {
    std::lock_guard lock(mutex_);
    // The first device added whose runtime class name matches exactly is the one returned.
    const auto it = std::ranges::find_if(devices_, [&](BaseDevice* d) { return d->runtimeClassName() == className; });
    return it == devices_.end() ? nullptr : *it;
}

std::vector<RawChannelManager*> Platform::getRawChannelManagers() const {
    std::lock_guard lock(mutex_);
    return managers_;
}

void Platform::addDevice(BaseDevice* device) {
    std::lock_guard lock(mutex_);
    if (device != nullptr && std::ranges::find(devices_, device) == devices_.end()) devices_.push_back(device);
}

void Platform::removeDevice(BaseDevice* device) {
    std::lock_guard lock(mutex_);
    std::erase(devices_, device);
}

std::vector<BaseDevice*> Platform::devices() const {
    std::lock_guard lock(mutex_);
    return devices_;
}

void Platform::addRawChannelManager(RawChannelManager* manager) {
    std::lock_guard lock(mutex_);
    if (manager != nullptr && std::ranges::find(managers_, manager) == managers_.end()) managers_.push_back(manager);
}

void Platform::removeRawChannelManager(RawChannelManager* manager) {
    std::lock_guard lock(mutex_);
    std::erase(managers_, manager);
}

void Platform::clear() {
    std::lock_guard lock(mutex_);
    devices_.clear();
    managers_.clear();
}

// Skips leading white space, then reads hex digits up to the first other character. "  1aZ" gives
// 26, and "0x1A" stops at the x and gives 0. Past eight digits, the earliest ones shift out of the
// 32 bits.
uint32_t Platform::hexToInt(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0) break;
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return value;
}

int Platform::hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Skips white space and one '+', then uses from_chars, which always takes '.' as the decimal point
// and ignores trailing text. " +2.5e3 kg" gives 2500. A failed parse, an out-of-range value,
// infinity or NaN each give 0.
double Platform::intlAtof(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    (void)end;
    if (ec != std::errc() || !std::isfinite(value)) return 0;
    return value;
}
