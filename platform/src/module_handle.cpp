#include "platform/module_handle.h"

#include <dlfcn.h>
#include <link.h>

namespace platform {

// Both functions give the library's link map, which is also what dlopen
// returns for it, so handles from either side compare equal.
ModuleHandle moduleOfAddress(const void* address) {
    Dl_info info{};
    void* linkMap = nullptr;
    if (::dladdr1(address, &info, &linkMap, RTLD_DL_LINKMAP) == 0) return nullptr;
    return linkMap;
}

ModuleHandle loadedModule(const std::string& fileName) {
    if (fileName.empty()) return nullptr;
    void* handle = ::dlopen(fileName.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) return nullptr;
    // RTLD_NOLOAD still counts a reference; give it back; the library stays
    // loaded for its other users and the handle stays valid with it.
    ::dlclose(handle);
    return handle;
}

}  // namespace platform
