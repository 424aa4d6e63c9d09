/*
 * Provides a single manager that tracks which language resource module is loaded. Each language
 * bit maps to a three-letter code, and a module's path is the application path, then the profile
 * name, then the code and ".so". loadLanguage replaces the held module only after the new one
 * loads, and leaves any failure text in lastError_. getAvailLanguages reports the languages whose
 * module files are readable.
 */
#include "uikit/language_manager.h"

#include <unistd.h>

namespace uikit {
namespace {
constexpr int kAllLanguages[] = {kLanguageEnglish, kLanguageGerman, kLanguageItalian, kLanguageFrench,
                                 kLanguageSpanish};
}  // namespace

LanguageManager* LanguageManager::instance() {
    static LanguageManager manager;
    return &manager;
}

const char* LanguageManager::languageCode(int languageBit) {
    switch (languageBit) {
        case kLanguageEnglish: return "ENU";
        case kLanguageGerman: return "DEU";
        case kLanguageItalian: return "ITA";
        case kLanguageFrench: return "FRA";
        case kLanguageSpanish: return "ESP";
        default: return nullptr;
    }
}

void LanguageManager::init(const std::string& applicationPath, const std::string& profileName) {
    applicationPath_ = applicationPath;
    // The slash is added here so that modulePath can simply concatenate. For example, "/opt/app"
    // with profile "tool" and German gives "/opt/app/toolDEU.so".
    if (!applicationPath_.empty() && applicationPath_.back() != '/') applicationPath_ += '/';
    profileName_ = profileName;
}

std::string LanguageManager::modulePath(int languageBit) const {
    const char* code = languageCode(languageBit);
    return code ? applicationPath_ + profileName_ + code + ".so" : std::string();
}

int LanguageManager::loadLanguage(int languageBit) {
    lastError_.clear();
    if (languageCode(languageBit) == nullptr) {
        lastError_ = "no language has the bit " + std::to_string(languageBit);
        return 0;
    }
    // Asking again for the loaded language does not reload it.
    if (languageBit == current_ && module_) return 1;
    auto loaded = platform::ResourceModule::load(modulePath(languageBit), lastError_);
    // On failure the previous module and current_ stay as they were.
    if (!loaded) return 0;
    module_ = std::move(loaded);  // the previous module leaves the chain here
    current_ = languageBit;
    return 1;
}

int LanguageManager::getAvailLanguages() const {
    int available = 0;
    for (int bit : kAllLanguages)
        if (::access(modulePath(bit).c_str(), R_OK) == 0) available |= bit;
    return available;
}

int LanguageManager::getCurrentLanguage() const { return current_; }

void LanguageManager::shutDown() {
    module_.reset();
    // A current_ of zero means no language is loaded.
    current_ = 0;
}

}  // namespace uikit
