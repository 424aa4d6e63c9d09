#pragma once
// What a brick (a plug-in library of the host) says about one class it
// offers: a kind, eight texts that may be null, three numbers, a last text,
// and extra key/value settings in the order they were set.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "basekit/base_model.h"

class BrickDescriptor : public BaseModel {
public:
    // Kinds the host knows.
    static constexpr int kTestSegment = 0;
    static constexpr int kFunction = 2;
    static constexpr int kDevice = 4;
    static constexpr int kCommand = 9;

    // The host's thirteen positional arguments; a null text stays null
    // (text() answers nullopt), which is not the same as an empty text.
    BrickDescriptor(int kind, const char* text1, const char* text2, const char* text3, const char* text4,
                    const char* text5, const char* text6, const char* text7, const char* text8, uint32_t number1,
                    uint32_t number2, uint32_t number3, const char* lastText);

    const RuntimeClass* GetRuntimeClass() const override;
    static const RuntimeClass classBrickDescriptor;

    int kind() const { return kind_; }
    // Texts by position, 1 to 8; nullopt for a null text or another position.
    std::optional<std::string> text(int position) const;
    // Numbers by position, 1 to 3; 0 for another position.
    uint32_t number(int position) const;
    const std::optional<std::string>& lastText() const { return lastText_; }

    // The positions by their meaning.
    std::string className() const { return text(1).value_or(""); }
    std::string displayName() const { return text(2).value_or(""); }
    std::optional<std::string> viewClassName() const { return text(4); }
    std::string fileName() const { return text(5).value_or(""); }

    // A setting; setting a key again replaces its value in place.
    void setValue(const std::string& key, const std::string& value);
    std::optional<std::string> getValue(const std::string& key) const;
    const std::vector<std::pair<std::string, std::string>>& values() const { return values_; }

    // Writes "Kind", "Text1".."Text8" (the non-null ones), "Number1".."Number3",
    // "LastText" (when not null), then every setting under its own key.
    void writeConfig(IniStorage* storage) override;

private:
    int kind_;
    std::array<std::optional<std::string>, 8> texts_;
    std::array<uint32_t, 3> numbers_;
    std::optional<std::string> lastText_;
    std::vector<std::pair<std::string, std::string>> values_;
};
