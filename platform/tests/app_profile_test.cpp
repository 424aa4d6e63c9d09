/*
 * Tests AppProfile, which reads and writes integer values by section and key in a text profile
 * file, against files in a fresh folder under /tmp. The cases cover defaults when the file or a
 * number is missing, names that ignore letter case, untouched text kept as it was, writes through
 * a link, a write that fails, and where the default path lies.
 */
#include "platform/app_profile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

class AppProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/app-profile-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string read(const std::string& path) {
        std::ifstream in(path);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string folder;
};

TEST_F(AppProfileTest, ValuesComeBackAndOtherSectionsAndLinesAreKept) {
    const std::string path = folder + "/sub/program.ini";
    AppProfile profile(path);
    EXPECT_EQ(profile.getProfileInt("Setup", "COMPort", 1), 1) << "no file: the default";
    // Neither sub nor the file exists yet, so this first write has to create both.
    ASSERT_TRUE(profile.writeProfileInt("Setup", "COMPort", 7));
    ASSERT_TRUE(profile.writeProfileInt("Other", "Value", -3));
    ASSERT_TRUE(profile.writeProfileInt("Setup", "Language", 2));
    ASSERT_TRUE(profile.writeProfileInt("setup", "comport", 12));  // names without letter case
    EXPECT_EQ(profile.getProfileInt("Setup", "COMPort", 1), 12);
    EXPECT_EQ(profile.getProfileInt("Setup", "Language", 1), 2);
    EXPECT_EQ(profile.getProfileInt("Other", "Value", 0), -3);
    // The expected text shows the layout: a new key goes after the section's last key, a new
    // section follows a blank line, and a name written in other letter case keeps its first
    // spelling.
    EXPECT_EQ(read(path), "[Setup]\nCOMPort=12\nLanguage=2\n\n[Other]\nValue=-3\n");
}

TEST_F(AppProfileTest, TextThatIsNoNumberGivesTheDefault) {
    const std::string path = folder + "/p.ini";
    // Spaces around '=' and the value are accepted, but text that is no whole number, or one
    // outside int range, gives the default.
    std::ofstream(path) << "; comment\n[Setup]\nCOMPort = x1\nLanguage = 99999999999\nLengthUnit= 1 \n";
    AppProfile profile(path);
    EXPECT_EQ(profile.getProfileInt("Setup", "COMPort", 4), 4);
    EXPECT_EQ(profile.getProfileInt("Setup", "Language", 1), 1);
    EXPECT_EQ(profile.getProfileInt("Setup", "LengthUnit", 0), 1);
    ASSERT_TRUE(profile.writeProfileInt("Setup", "AutoEstablishComm", 0));
    // Every other line comes back unchanged, unreadable ones included, with the new key appended
    // to its section.
    EXPECT_EQ(read(path), "; comment\n[Setup]\nCOMPort = x1\nLanguage = 99999999999\nLengthUnit= 1 \nAutoEstablishComm=0\n");
}

TEST_F(AppProfileTest, WritingReplacesTheFileALinkNamesAndNoOther) {
    // A profile kept elsewhere and linked into the folder, beside a file of
    // the user's own named like a temporary.
    std::ofstream(folder + "/kept.ini") << "[Setup]\nCOMPort=1\n";
    std::filesystem::create_symlink("kept.ini", folder + "/p.ini");
    std::ofstream(folder + "/p.ini.new") << "the user's own";
    AppProfile profile(folder + "/p.ini");
    ASSERT_TRUE(profile.writeProfileInt("Setup", "COMPort", 5));
    // The link itself survives, and the file it names gets the new text.
    EXPECT_EQ(std::filesystem::read_symlink(folder + "/p.ini"), "kept.ini");
    EXPECT_EQ(read(folder + "/kept.ini"), "[Setup]\nCOMPort=5\n");
    EXPECT_EQ(read(folder + "/p.ini.new"), "the user's own");
}

TEST_F(AppProfileTest, AFileThatCannotBeWrittenFailsTheWrite) {
    // The folder named for the profile is a file: no one can create it.
    const std::string blocker = folder + "/plain-file";
    std::ofstream(blocker) << "x";
    AppProfile profile(blocker + "/p.ini");
    EXPECT_FALSE(profile.writeProfileInt("Setup", "COMPort", 3));
    // A failed write leaves no value behind for a later read, and the blocking file keeps its
    // content.
    EXPECT_EQ(profile.getProfileInt("Setup", "COMPort", 1), 1);
    EXPECT_EQ(read(blocker), "x");
}

TEST(AppProfilePath, TheFileLiesInTheUsersConfigFolderNamedAfterTheProgram) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // setenv changes the whole process, so the old value is put back afterward; if the variable
    // was unset before, it stays unset.
    const std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(AppProfile::defaultPath("tavrix-field-setup"), "/cfg/tavrix-field-setup.ini");
    ::unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (home) {
        // Without XDG_CONFIG_HOME the profile falls back to .config under HOME.
        EXPECT_EQ(AppProfile::defaultPath("p"), std::string(home) + "/.config/p.ini");
    }
    if (old) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace platform
