/*
 * Reads named values from one machine registry key, falling back to the caller's default whenever
 * the value is absent or the key was missing when setStorage ran. setStorage must come first: it
 * records the key path and whether the key exists.
 */
#include "basekit/registry_config.h"

#include <cstdlib>

#include "platform/registry.h"

int RegistryConfig::setStorage(const std::string& keyPath, int) {
    keyPath_ = keyPath;
    open_ = platform::machineRegistry().hasKey(keyPath);
    return open_ ? 1 : 0;
}

std::string RegistryConfig::getValue(const std::string& name, const std::string& defaultValue) const {
    if (!open_) return defaultValue;
    auto v = platform::machineRegistry().value(keyPath_, name);
    return v ? *v : defaultValue;
}

std::string RegistryConfig::getValue(const std::string& name, const char* defaultValue) const {
    return getValue(name, std::string(defaultValue));
}

long RegistryConfig::getValue(const std::string& name, long defaultValue) const {
    if (!open_) return defaultValue;
    auto v = platform::machineRegistry().value(keyPath_, name);
    if (!v) return defaultValue;
    char* end = nullptr;
    // Base 0 takes "0x1F" as 31 and "017" as 15; text with no leading number gives the default,
    // while trailing text after digits is ignored ("12abc" gives 12).
    long n = std::strtol(v->c_str(), &end, 0);
    return end == v->c_str() ? defaultValue : n;
}
