#pragma once
// A resource module: a shared library whose loading adds its string tables to
// the resource chain. Unloading takes those tables out of the chain before the
// library goes, so that no look-up can reach a table that is gone.
#include <memory>
#include <string>
#include <vector>

#include "platform/resource_chain.h"

namespace platform {

class ResourceModule {
public:
    // Loads the module at `path`. Returns null, with `error` telling why, when
    // the file cannot be loaded or adds no string table.
    static std::unique_ptr<ResourceModule> load(const std::string& path, std::string& error);
    ~ResourceModule();
    ResourceModule(const ResourceModule&) = delete;
    ResourceModule& operator=(const ResourceModule&) = delete;

    const std::string& path() const { return path_; }
    const std::vector<const StringTable*>& tables() const { return tables_; }

private:
    ResourceModule(void* handle, std::string path, std::vector<const StringTable*> tables);
    void* handle_;
    std::string path_;
    std::vector<const StringTable*> tables_;
};

}  // namespace platform
