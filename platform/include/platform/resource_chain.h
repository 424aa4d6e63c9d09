#pragma once
// The process-wide resource chain: string tables that resource modules add as
// they are loaded. A look-up by id searches the tables from the most recently
// added to the first and takes the first table that holds the id, so a newly
// loaded language shadows nothing it does not define itself. Thread-safe.
//
// The chain lives in its own shared library so that the program, the
// libraries it links and every module it loads see one and the same chain.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/module_handle.h"

namespace platform {

struct StringResource {
    int id;
    const char* text;
};

struct StringTable {
    int languageId;  // 1033 for US English
    std::span<const StringResource> strings;
};

// Adds a table in front of the chain (once; adding it again does nothing).
// `owner` is the library the table belongs to (see moduleOfAddress), so that
// a caller can look its own ids up in its own tables; null when unknown.
void addStringTable(const StringTable* table, ModuleHandle owner = nullptr);
void removeStringTable(const StringTable* table);
// The tables in search order.
std::vector<const StringTable*> stringTables();

std::optional<std::string> findString(int id);
// The text of an id in the tables that `module` added, searched like the
// chain; the whole chain when `module` is null.
std::optional<std::string> findString(int id, ModuleHandle module);
// The text of an id, or an empty text when no table holds it.
std::string loadString(int id);

}  // namespace platform
