#pragma once
// The application profile: a per-user INI file with sections of named values
// (get/write profile int and string). The file lies under $XDG_CONFIG_HOME
// (default ~/.config) and is named after the program. Every write updates the
// file at once, written beside the old one and renamed over it, so a crash
// never leaves half a file.
#include <string>

namespace platform {

class AppProfile {
public:
    explicit AppProfile(std::string filePath);
    // The profile file of a program: <config folder>/<programName>.ini.
    static std::string defaultPath(const std::string& programName);

    const std::string& filePath() const { return path_; }

    // Values are read fresh from the file; a missing file, section or value,
    // or text that is not a number, gives the default.
    int getProfileInt(const std::string& section, const std::string& entry, int defaultValue) const;
    std::string getProfileString(const std::string& section, const std::string& entry,
                                 const std::string& defaultValue) const;
    // Returns false when the file cannot be written (the reason in errno).
    bool writeProfileInt(const std::string& section, const std::string& entry, int value);
    bool writeProfileString(const std::string& section, const std::string& entry, const std::string& value);

private:
    std::string path_;
};

}  // namespace platform
