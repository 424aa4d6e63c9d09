#pragma once
// The host's registry key with the database settings and the brick's
// machine-wide options.
namespace plugin {

constexpr const char* kHostRegistryKey = "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX";

}  // namespace plugin
