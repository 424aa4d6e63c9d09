#pragma once
// The host's device platform object: the devices the host has configured,
// its raw channel managers, and number conversions that do not depend on the
// user's locale.
//
// The host registers what it configured (addDevice, addRawChannelManager)
// and takes it out again before deleting it; the platform owns nothing.
// Thread-safe.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class BaseDevice;
class RawChannelManager;

class Platform {
public:
    static Platform* instance();

    // The first registered device whose runtime-class name is exactly
    // `className`, or null.
    BaseDevice* findDeviceOfClass(const std::string& className) const;
    // The raw channel managers, in the order registered.
    std::vector<RawChannelManager*> getRawChannelManagers() const;

    // The host's side. Adding a device or manager twice does nothing.
    void addDevice(BaseDevice* device);
    void removeDevice(BaseDevice* device);
    std::vector<BaseDevice*> devices() const;
    void addRawChannelManager(RawChannelManager* manager);
    void removeRawChannelManager(RawChannelManager* manager);
    // Forgets every device and manager (between runs and tests).
    void clear();

    // Hexadecimal text without prefix (leading blanks skipped, reading stops
    // at the first other character) as an unsigned 32-bit number; digits
    // beyond eight keep the low 32 bits. Text without a digit gives 0.
    static uint32_t hexToInt(const std::string& text);
    // The value of one hexadecimal digit (either case), -1 for any other character.
    static int hexDigit(char c);
    // Decimal text ("-12.5", "1e3") as a double whatever the locale; empty or
    // bad text gives 0.
    static double intlAtof(const std::string& text);

private:
    Platform() = default;
    mutable std::mutex mutex_;
    std::vector<BaseDevice*> devices_;
    std::vector<RawChannelManager*> managers_;
};
