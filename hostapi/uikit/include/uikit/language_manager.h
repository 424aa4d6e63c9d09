#pragma once
// The one language manager: loads the language module of a language bit from
// the application folder into the resource chain, and tells which languages
// are installed. A module is named after the profile name and the language:
// <profile name><code>.so, the codes being ENU (bit 1, English), DEU (2,
// German), ITA (4, Italian), FRA (8, French) and ESP (16, Spanish).
#include <memory>
#include <string>

#include "platform/resource_module.h"

namespace uikit {

constexpr int kLanguageEnglish = 1;
constexpr int kLanguageGerman = 2;
constexpr int kLanguageItalian = 4;
constexpr int kLanguageFrench = 8;
constexpr int kLanguageSpanish = 16;

class LanguageManager {
public:
    static LanguageManager* instance();

    void init(const std::string& applicationPath, const std::string& profileName);
    // 1 when the module of that language is loaded and its texts are in
    // force; any other value leaves the previous state.
    int loadLanguage(int languageBit);
    // Bits of the languages whose modules are present.
    int getAvailLanguages() const;
    // Bit of the loaded language, 0 before any load.
    int getCurrentLanguage() const;
    // Unloads the module.
    void shutDown();

    std::string modulePath(int languageBit) const;
    // Why the last load failed.
    const std::string& lastError() const { return lastError_; }

    static const char* languageCode(int languageBit);  // null for an unknown bit

private:
    std::string applicationPath_;
    std::string profileName_;
    std::unique_ptr<platform::ResourceModule> module_;
    int current_ = 0;
    std::string lastError_;
};

}  // namespace uikit
