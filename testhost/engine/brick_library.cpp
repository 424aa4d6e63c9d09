/*
 * Loads a brick shared library with dlopen, binds its two entry points with dlsym into member
 * function pointers, and serves descriptors and new objects through them. Each call to
 * descriptors() asks the brick for a fresh list, so describe() and callers of descriptors() get
 * their own objects. defaultBrickPath() collects candidate locations in order of preference and
 * returns the first that is a regular file.
 */
#include "brick_library.h"

#include <dlfcn.h>

#include <filesystem>

#include "basekit/registry_config.h"
#include "platform/registry.h"

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBrickFileName = "TavrixAnalog.brk";
constexpr const char* kAppFolderBelowPrefix = "lib/tavrix-analog";
constexpr const char* kHostRegistryKey = "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX";

std::string loaderError() {
    const char* text = ::dlerror();
    return text != nullptr ? text : "unknown reason";
}

}  // namespace

std::variant<BrickLibrary, HostError> BrickLibrary::open(const std::string& path) {
    ::dlerror();
    // RTLD_GLOBAL is not needed: the brick and this program share the host
    // libraries through their own dependencies.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // The dlerror() call before dlopen clears any earlier error, so loaderError() reports this
    // load's own reason.
    if (handle == nullptr) return HostError{kExitNoDevice, "cannot load the brick " + path + ": " + loaderError()};
    BrickLibrary brick;
    brick.path_ = path;
    // Each pair names an entry point and the member it fills; dlerror is cleared before each dlsym
    // so a failure message belongs to that symbol.
    for (auto [name, slot] : {std::pair<const char*, void**>{kBrickEnumBrickDescriptors,
                                                              reinterpret_cast<void**>(&brick.enumBrickDescriptors_)},
                              {kBrickProduceObject, reinterpret_cast<void**>(&brick.produceObject_)}}) {
        ::dlerror();
        *slot = ::dlsym(handle, name);
        // A null symbol counts as missing, and the message names which of the two entry points the
        // brick lacks.
        if (*slot == nullptr)
            return HostError{kExitNoDevice, "the brick " + path + " has no entry point " + name + ": " + loaderError()};
    }
    return brick;
}

std::vector<std::unique_ptr<BrickDescriptor>> BrickLibrary::descriptors() const {
    std::vector<std::unique_ptr<BrickDescriptor>> out;
    // The array is owned here; a null array yields an empty list rather than an error.
    std::unique_ptr<ObjectArray> array(enumBrickDescriptors_());
    if (!array) return out;
    for (BaseObject* object : array->items()) {
        // Each item is taken into ownership: one that is not a BrickDescriptor is deleted when
        // owned leaves scope, while a descriptor is released and passed to out.
        std::unique_ptr<BaseObject> owned(object);
        if (auto* descriptor = dynamic_cast<BrickDescriptor*>(owned.get())) {
            owned.release();
            out.emplace_back(descriptor);
        }
    }
    return out;
}

std::unique_ptr<BrickDescriptor> BrickLibrary::describe(const std::string& className, int kind) const {
    // Builds a whole fresh list and moves out the first match of kind and class; the other
    // descriptors are freed when the list goes.
    for (auto& descriptor : descriptors())
        if (descriptor->kind() == kind && descriptor->className() == className) return std::move(descriptor);
    return nullptr;
}

std::unique_ptr<BaseObject> BrickLibrary::produce(const std::string& className) const {
    // The caller owns what the brick produced; an unknown class gives a null pointer.
    return std::unique_ptr<BaseObject>(produceObject_(className));
}

std::string defaultBrickPath() {
    std::vector<fs::path> candidates;
    // With no program folder, both program-relative candidates are skipped.
    if (const std::string programFolder = platform::executableDirectory(); !programFolder.empty()) {
        candidates.push_back(fs::path(programFolder) / kBrickFileName);
        // For a program in /opt/app/bin this gives /opt/app/lib/tavrix-analog/ plus the brick file
        // name once lexically_normal removes the "..".
        candidates.push_back((fs::path(programFolder) / ".." / kAppFolderBelowPrefix / kBrickFileName).lexically_normal());
    }
    RegistryConfig registry;
    // Only a setStorage result of 1 is taken as the key being open; an empty "Path" value adds no
    // candidate.
    if (registry.setStorage(kHostRegistryKey, 0) == 1) {
        if (const std::string folder = registry.getValue("Path", ""); !folder.empty())
            candidates.push_back(fs::path(folder) / kBrickFileName);
    }
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        // The error_code overload makes an unreadable path count as absent instead of throwing.
        if (fs::is_regular_file(candidate, error)) return candidate.string();
    }
    // Index 1 is the application-folder path whenever the program folder was known; otherwise at
    // most the registry candidate exists, and the bare file name is returned.
    return candidates.size() > 1 ? candidates[1].string() : std::string(kBrickFileName);
}

}  // namespace host
