#pragma once
// Read-only access to one key of the machine registry.
#include <string>

class RegistryConfig {
public:
    // Selects the key, e.g. "\HKEY_LOCAL_MACHINE\SOFTWARE\Velmor Systems\QTX".
    // Returns 1 when the key can be read, else 0. The second argument is kept
    // for the host's signature and must be 0.
    int setStorage(const std::string& keyPath, int flags = 0);
    std::string getValue(const std::string& name, const std::string& defaultValue) const;
    std::string getValue(const std::string& name, const char* defaultValue) const;
    long getValue(const std::string& name, long defaultValue) const;

private:
    std::string keyPath_;
    bool open_ = false;
};
