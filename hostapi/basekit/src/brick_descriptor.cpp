/*
 * Holds a brick's kind, eight optional texts, three numbers and a last text, plus key/value pairs
 * set later. writeConfig copies all of them into an IniStorage, skipping absent texts.
 */
#include "basekit/brick_descriptor.h"

#include <algorithm>

namespace {
// A null pointer becomes nullopt, so an absent text stays distinct from an empty one.
std::optional<std::string> textOrNull(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}
}  // namespace

const RuntimeClass BrickDescriptor::classBrickDescriptor{"BrickDescriptor", 0xFFFF, nullptr,
                                                         &BaseModel::classBaseModel};

const RuntimeClass* BrickDescriptor::GetRuntimeClass() const { return &classBrickDescriptor; }

// The arguments are stored in order: text1 at position 1 through text8 at position 8, and number1
// through number3 at positions 1 to 3.
BrickDescriptor::BrickDescriptor(int kind, const char* text1, const char* text2, const char* text3,
                                 const char* text4, const char* text5, const char* text6, const char* text7,
                                 const char* text8, uint32_t number1, uint32_t number2, uint32_t number3,
                                 const char* lastText)
    : kind_(kind),
      texts_{textOrNull(text1), textOrNull(text2), textOrNull(text3), textOrNull(text4),
             textOrNull(text5), textOrNull(text6), textOrNull(text7), textOrNull(text8)},
      numbers_{number1, number2, number3},
      lastText_(textOrNull(lastText)) {}

// Positions count from 1, so text(1) is texts_[0]. A position out of range gives nullopt, the same
// as an absent text.
std::optional<std::string> BrickDescriptor::text(int position) const {
    if (position < 1 || position > static_cast<int>(texts_.size())) return std::nullopt;
    return texts_[position - 1];
}

// A position out of range gives 0, which cannot be told apart from a stored 0.
uint32_t BrickDescriptor::number(int position) const {
    if (position < 1 || position > static_cast<int>(numbers_.size())) return 0;
    return numbers_[position - 1];
}

// A linear search keeps insertion order. Setting an existing key replaces its value in place,
// keeping its position.
void BrickDescriptor::setValue(const std::string& key, const std::string& value) {
    const auto it = std::ranges::find(values_, key, &std::pair<std::string, std::string>::first);
    if (it != values_.end())
        it->second = value;
    else
        values_.emplace_back(key, value);
}

std::optional<std::string> BrickDescriptor::getValue(const std::string& key) const {
    const auto it = std::ranges::find(values_, key, &std::pair<std::string, std::string>::first);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

// A null storage is ignored. Absent texts write no key, so a reader gets its default, while all
// three numbers are always written.
void BrickDescriptor::writeConfig(IniStorage* storage) {
    if (storage == nullptr) return;
    storage->setValue("Kind", static_cast<long>(kind_));
    for (int i = 1; i <= static_cast<int>(texts_.size()); ++i)
        if (const auto t = text(i)) storage->setValue("Text" + std::to_string(i), *t);
    for (int i = 1; i <= static_cast<int>(numbers_.size()); ++i)
        storage->setValue("Number" + std::to_string(i), static_cast<long>(number(i)));
    if (lastText_) storage->setValue("LastText", *lastText_);
    // The extra pairs are written last, so one named like a fixed key (for example "Kind" or
    // "Text1") overwrites that field in the storage.
    for (const auto& [key, value] : values_) storage->setValue(key, value);
}
