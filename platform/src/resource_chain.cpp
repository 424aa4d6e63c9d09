#include "platform/resource_chain.h"

#include <algorithm>
#include <mutex>

namespace platform {
namespace {

struct Chain {
    std::mutex mutex;
    std::vector<const StringTable*> tables;  // search order: newest first
};

// Never destroyed: modules may leave the chain while the process ends.
Chain& chain() {
    static auto* instance = new Chain;
    return *instance;
}

}  // namespace

void addStringTable(const StringTable* table) {
    if (table == nullptr) return;
    auto& c = chain();
    std::lock_guard lock(c.mutex);
    if (std::ranges::find(c.tables, table) == c.tables.end()) c.tables.insert(c.tables.begin(), table);
}

void removeStringTable(const StringTable* table) {
    auto& c = chain();
    std::lock_guard lock(c.mutex);
    std::erase(c.tables, table);
}

std::vector<const StringTable*> stringTables() {
    auto& c = chain();
    std::lock_guard lock(c.mutex);
    return c.tables;
}

std::optional<std::string> findString(int id) {
    auto& c = chain();
    std::lock_guard lock(c.mutex);
    for (const StringTable* table : c.tables) {
        const auto found = std::ranges::find(table->strings, id, &StringResource::id);
        if (found != table->strings.end() && found->text != nullptr) return std::string(found->text);
    }
    return std::nullopt;
}

std::string loadString(int id) { return findString(id).value_or(std::string()); }

}  // namespace platform
