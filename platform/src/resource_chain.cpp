/*
 * Keeps one process-wide list of string tables, newest first, each paired with the module handle
 * that added it, and looks strings up by id across them. A lookup returns the first table's text
 * for that id that is not null, so a later table shadows an earlier one. Every access holds the
 * chain's mutex.
 */
#include "platform/resource_chain.h"

#include <algorithm>
#include <mutex>

namespace platform {
namespace {

struct Chain {
    std::mutex mutex;
    std::vector<const StringTable*> tables;  // search order: newest first
    // Same length and order as tables, so a table's owner sits at the table's own index.
    std::vector<ModuleHandle> owners;        // beside tables, one per table
};

std::optional<std::string> findIn(const StringTable* table, int id) {
    const auto found = std::ranges::find(table->strings, id, &StringResource::id);
    if (found != table->strings.end() && found->text != nullptr) return std::string(found->text);
    return std::nullopt;
}

// Never destroyed: modules may leave the chain while the process ends.
Chain& chain() {
    static auto* instance = new Chain;
    return *instance;
}

}  // namespace

void addStringTable(const StringTable* table, ModuleHandle owner) {
    if (table == nullptr) return;
    auto& c = chain();
    std::lock_guard lock(c.mutex);
    // A table already present is neither added again nor moved to the front.
    if (std::ranges::find(c.tables, table) != c.tables.end()) return;
    c.tables.insert(c.tables.begin(), table);
    c.owners.insert(c.owners.begin(), owner);
}

void removeStringTable(const StringTable* table) {
    auto& c = chain();
    std::lock_guard lock(c.mutex);
    const auto it = std::ranges::find(c.tables, table);
    if (it == c.tables.end()) return;
    // The owner is erased first, because erasing from tables would invalidate it, and it gives the
    // owner's index.
    c.owners.erase(c.owners.begin() + (it - c.tables.begin()));
    c.tables.erase(it);
}

std::vector<const StringTable*> stringTables() {
    auto& c = chain();
    std::lock_guard lock(c.mutex);
    return c.tables;
}

std::optional<std::string> findString(int id) { return findString(id, nullptr); }

std::optional<std::string> findString(int id, ModuleHandle module) {
    auto& c = chain();
    std::lock_guard lock(c.mutex);
    for (std::size_t i = 0; i < c.tables.size(); ++i) {
        // A null module searches every table.
        if (module != nullptr && c.owners[i] != module) continue;
        if (auto text = findIn(c.tables[i], id)) return text;
    }
    return std::nullopt;
}

std::string loadString(int id) { return findString(id).value_or(std::string()); }

}  // namespace platform
