// The English language module: on being loaded into a process it adds its
// string table (US English, language id 1033) to the resource chain. It does
// nothing when it is unloaded; whoever loaded it takes the table out first.
#include <vector>

#include "language/english_strings.h"
#include "platform/resource_chain.h"

namespace {

constexpr int kUsEnglish = 1033;

struct EnglishModule {
    std::vector<platform::StringResource> strings;
    platform::StringTable table{kUsEnglish, {}};

    EnglishModule() {
        for (const auto& entry : language::englishStringTable()) strings.push_back({entry.id, entry.text});
        table.strings = strings;
        platform::addStringTable(&table, platform::moduleOfAddress(&table));
    }
};

const EnglishModule attached;

}  // namespace
