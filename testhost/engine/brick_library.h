#pragma once
// A brick loaded the way the host loads one: dlopen by path, the two entry
// points by name (dlsym). The library stays loaded for the life of the
// process, as the host never unloads a brick: objects it made may outlive
// this handle.
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "basekit/brick_descriptor.h"
#include "basekit/brick_interface.h"
#include "host_exit.h"

namespace host {

class BrickLibrary {
public:
    // The loaded brick, or kExitNoDevice with the path and the loader's
    // reason (a missing file, a missing entry point).
    static std::variant<BrickLibrary, HostError> open(const std::string& path);

    // A fresh descriptor list, owned by the caller, in the brick's order.
    std::vector<std::unique_ptr<BrickDescriptor>> descriptors() const;
    // The brick's descriptor of that class and kind, if it has one.
    std::unique_ptr<BrickDescriptor> describe(const std::string& className, int kind) const;
    // A new object of the named class, or null.
    std::unique_ptr<BaseObject> produce(const std::string& className) const;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    EnumBrickDescriptorsFunction enumBrickDescriptors_ = nullptr;
    ProduceObjectFunction produceObject_ = nullptr;
};

// Where the host finds the brick when none is named: beside the program,
// else in the application folder (lib/tavrix-analog beside the program's
// bin/, as installed and in the build tree), else in the folder the
// registry's "Path" value names. The first that exists; the application
// folder's path when none does (for the message).
std::string defaultBrickPath();

}  // namespace host
