#pragma once
// The machine registry, read only, kept as an INI file whose section names are
// full key paths, for example
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Velmor Systems\QTX]
//   Server=db1
// The file is $VELMOR_REGISTRY, else etc/velmor/registry.ini beside the
// installation (the folder above the running program's bin/), else
// /etc/velmor/registry.ini.
#include <cstddef>
#include <map>
#include <utility>
#include <vector>
#include <optional>
#include <string>

namespace platform {

class RegistryFile {
public:
    // Parses INI text. Key paths compare without letter case and without a
    // leading backslash; value names without letter case.
    static RegistryFile fromText(const std::string& text);
    // Empty when the file cannot be read whole: missing, a folder, or larger
    // than kMaxFileBytes (a registry of a few keys is a few kilobytes).
    static RegistryFile load(const std::string& path);
    static constexpr std::size_t kMaxFileBytes = 1 << 20;

    bool hasKey(const std::string& keyPath) const;
    std::optional<std::string> value(const std::string& keyPath, const std::string& name) const;
    // All values of one key as (name, value), in file order.
    std::vector<std::pair<std::string, std::string>> values(const std::string& keyPath) const;

private:
    struct Key {
        std::vector<std::pair<std::string, std::string>> values;  // names as written
    };
    std::map<std::string, Key> keys_;  // by normalized key path
};

std::string registryFilePath();
// The registry as found now (read fresh at each call: it is small).
RegistryFile machineRegistry();

// Folder of the running executable.
std::string executableDirectory();

}  // namespace platform
