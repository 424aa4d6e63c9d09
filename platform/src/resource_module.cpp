#include "platform/resource_module.h"

#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace platform {
namespace {

// Loads are serialised so that the tables a load adds are known to be its own.
// Kept for the life of the process (never destroyed), so that a module
// unloaded while the process ends finds them still there.
std::mutex& loadMutex() {
    static auto* m = new std::mutex;
    return *m;
}

// The tables each library handle has ever added. A library that the system
// keeps mapped after it was closed runs no initialiser when it is opened
// again; its tables are then put back from here.
std::map<void*, std::vector<const StringTable*>>& knownTables() {
    static auto* tables = new std::map<void*, std::vector<const StringTable*>>;
    return *tables;
}

}  // namespace

std::unique_ptr<ResourceModule> ResourceModule::load(const std::string& path, std::string& error) {
    std::lock_guard lock(loadMutex());
    error.clear();
    const auto before = stringTables();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        error = reason ? reason : ("cannot load " + path);
        return nullptr;
    }
    std::vector<const StringTable*> added;
    for (const StringTable* table : stringTables())
        if (std::ranges::find(before, table) == before.end()) added.push_back(table);
    if (added.empty()) {
        const auto known = knownTables().find(handle);
        if (known != knownTables().end()) {
            // Back in the order they were first added: the last added in front.
            for (auto it = known->second.rbegin(); it != known->second.rend(); ++it) addStringTable(*it, handle);
            added = known->second;
        }
    } else {
        knownTables()[handle] = added;
    }
    if (added.empty()) {
        ::dlclose(handle);
        error = path + " holds no string table";
        return nullptr;
    }
    return std::unique_ptr<ResourceModule>(new ResourceModule(handle, path, std::move(added)));
}

ResourceModule::ResourceModule(void* handle, std::string path, std::vector<const StringTable*> tables)
    : handle_(handle), path_(std::move(path)), tables_(std::move(tables)) {}

ResourceModule::~ResourceModule() {
    std::lock_guard lock(loadMutex());
    for (const StringTable* table : tables_) removeStringTable(table);
    ::dlclose(handle_);
    // Forget the tables of a library that is gone: its handle may be given to
    // another library later.
    if (void* resident = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_NOLOAD))
        ::dlclose(resident);
    else
        knownTables().erase(handle_);
}

}  // namespace platform
