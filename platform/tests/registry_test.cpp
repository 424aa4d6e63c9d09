/*
 * Checks the registry-file reader against INI-style text. Values are looked up by key path and
 * name with case ignored and are listed in file order. A key counts as present when a section
 * names it or when a sub-key is present. Loading from disk, the size bound and choosing the file
 * from an environment variable are covered through TempRegistry, which points that variable at a
 * temporary file.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "platform/testing/temp_dir.h"
#include "temp_registry.h"

namespace platform {
namespace {

using testing::TempRegistry;

// The key named by the sample text's first section, and the one most cases below query.
const char* const kQtxKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX";

// Sample text that mixes valid entries with malformed lines, repeated names, and sections in
// different case and spacing; the expectations below show how each kind of line is treated.
const std::string kRegistryText =
    "\xEF\xBB\xBF"
    "Orphan=before any section\r\n"
    "; a comment\r\n"
    "  # another comment\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\r\n"
    "Server = db1 \r\n"
    "Path=\"C:\\Program Files\\QTX\"\n"
    "Half=\"open\n"
    "Empty=\n"
    "Quoted Empty=\"\"\n"
    "Formula=a=b;c\n"
    "no equals sign here\n"
    "=no name\n"
    "server=db2\n"
    "\n"
    "[ HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM ]\n"
    "COM3=/dev/ttyUSB0\n"
    "[hkey_local_machine\\software\\velmor systems\\qtx]\n"
    "Late=yes\n"
    "[]\n"
    "Lost=in a nameless section\n";

TEST(RegistryFile, ReadsValuesByKeyAndName) {
    const auto registry = RegistryFile::fromText(kRegistryText);
    // A nullopt expectation means value() must report the name as absent, not as an empty string.
    const struct {
        std::string key;
        const char* name;
        std::optional<std::string> expected;
    } cases[] = {
        {kQtxKey, "Server", "db2"},  // given twice: the later value counts
        {kQtxKey, "SERVER", "db2"},
        {"\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX", "server", "db2"},
        {"hkey_local_machine\\software\\VELMOR SYSTEMS\\qtx\\", "server", "db2"},
        {kQtxKey, "Path", "C:\\Program Files\\QTX"},
        {kQtxKey, "Half", "\"open"},
        {kQtxKey, "Empty", ""},
        {kQtxKey, "Quoted Empty", ""},
        {kQtxKey, "Formula", "a=b;c"},
        {kQtxKey, "Late", "yes"},  // the section given twice is one key
        {kQtxKey, "Orphan", std::nullopt},
        {kQtxKey, "Lost", std::nullopt},
        {kQtxKey, "no equals sign here", std::nullopt},
        {kQtxKey, "", std::nullopt},
        {kQtxKey, "Missing", std::nullopt},
        {"HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM", "com3", "/dev/ttyUSB0"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems", "Server", std::nullopt},
    };
    // SCOPED_TRACE labels a failure with its key and name, since all cases share one EXPECT.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + " / " + c.name);
        EXPECT_EQ(registry.value(c.key, c.name), c.expected);
    }
}

TEST(RegistryFile, ListsTheValuesOfAKeyInFileOrder) {
    const auto registry = RegistryFile::fromText(kRegistryText);
    // A repeated name keeps the place of its first appearance but the value of its last, so Server
    // comes first with db2. Late, from the repeated section, comes last.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Server", "db2"}, {"Path", "C:\\Program Files\\QTX"}, {"Half", "\"open"}, {"Empty", ""},
        {"Quoted Empty", ""}, {"Formula", "a=b;c"},          {"Late", "yes"}};
    EXPECT_EQ(registry.values(kQtxKey), expected);
    EXPECT_TRUE(registry.values("HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing").empty());
}

// Keys match whole path components, so a truncated component such as Tool is not a key, and
// neither is the empty or root-only path.
TEST(RegistryFile, KeyExistsWhenNamedOrWhenAKeyBelowItIs) {
    // Siblings whose names sort between a key and its sub-keys ("Tools 2",
    // "Tools2" before "Tools\\...") do not hide the sub-keys.
    const auto registry = RegistryFile::fromText(kRegistryText +
                                                 "[HKEY_CURRENT_USER\\Software\\Empty]\n"
                                                 "[HKEY_CURRENT_USER\\Software\\Tools 2]\nA=1\n"
                                                 "[HKEY_CURRENT_USER\\Software\\Tools2]\nA=1\n"
                                                 "[HKEY_CURRENT_USER\\Software\\Tools\\Sub]\nB=2\n");
    for (const char* key : {kQtxKey, "\\hkey_local_machine\\SOFTWARE\\velmor systems\\QTX",
                            "HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems", "HKEY_LOCAL_MACHINE",
                            "HKEY_CURRENT_USER\\Software\\Empty", "HKEY_CURRENT_USER\\Software\\Tools",
                            "HKEY_CURRENT_USER\\Software\\tools\\"})
        EXPECT_TRUE(registry.hasKey(key)) << key;
    for (const char* key : {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX\\Sub",
                            "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER\\Software\\Tool", "", "\\"})
        EXPECT_FALSE(registry.hasKey(key)) << key;
}

TEST(RegistryFile, LoadsAFileAndIsEmptyWhenThereIsNone) {
    TempRegistry file(kRegistryText);
    EXPECT_EQ(RegistryFile::load(file.path()).value(kQtxKey, "Server"), "db2");
    // What cannot be read whole reads as an empty registry; an endless device
    // is cut off at the bound instead of filling memory.
    testsupport::TempDir dir;
    // dir.file("") names the directory itself, which cannot be read as a file; /dev/zero never
    // ends, so it exercises the read bound.
    for (const std::string& path : {std::string("/nonexistent/registry.ini"), dir.file(""), std::string("/dev/zero")})
        EXPECT_FALSE(RegistryFile::load(path).hasKey("HKEY_LOCAL_MACHINE")) << path;
    // The valid section comes first and kMaxFileBytes semicolons follow it. A loader that kept the
    // first kMaxFileBytes would still find the key, so the test shows that the whole file must
    // yield nothing.
    const std::string tooLarge = dir.write("large.ini", kRegistryText + std::string(RegistryFile::kMaxFileBytes, ';'));
    EXPECT_FALSE(RegistryFile::load(tooLarge).hasKey(kQtxKey));
}

TEST(RegistryFile, MachineRegistryIsTheFileNamedByTheEnvironment) {
    TempRegistry file("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\nServer=from-env\n");
    // Constructing TempRegistry set the environment variable, so registryFilePath reports the
    // temporary file.
    EXPECT_EQ(registryFilePath(), file.path());
    EXPECT_EQ(machineRegistry().value(kQtxKey, "Server"), "from-env");
}

TEST(RegistryFile, EmptyEnvironmentValueFallsBackToAFileOnDisk) {
    // TempRegistry is still made so that its destructor restores the variable after the setenv
    // below blanks it.
    TempRegistry file("");
    ::setenv("VELMOR_REGISTRY", "", 1);
    const std::string path = registryFilePath();
    // Which fallback is taken depends on the machine, so either location is accepted.
    EXPECT_TRUE(path == "/etc/velmor/registry.ini" ||
                path == std::filesystem::path(executableDirectory()).parent_path() / "etc/velmor/registry.ini")
        << path;
    EXPECT_FALSE(executableDirectory().empty());
}

}  // namespace
}  // namespace platform
