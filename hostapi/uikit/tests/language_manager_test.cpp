/*
 * Exercises the LanguageManager singleton against the resource chain. init scans a folder for
 * modules named after the profile and reports them as a bitmask of language bits, and loadLanguage
 * puts that module's string table into the chain and returns 1 on success. A failed load keeps the
 * current language, and shutDown takes the table back out. Each test reaches the shared instance,
 * and TearDown resets it.
 */
#include "uikit/language_manager.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>

#include "language/string_ids.h"
#include "platform/resource_chain.h"

namespace {

using uikit::LanguageManager;

// Folder of the built language modules that the first test loads directly.
const std::string kModuleFolder = TAVRIX_LANGUAGE_MODULE_DIR;
const std::string kProfile = "TavrixAnalogFieldSetup";

class LanguageManagerTest : public ::testing::Test {
protected:
    // The manager is process-wide, so without this a table loaded by one test would still answer
    // string lookups in the next.
    void TearDown() override { LanguageManager::instance()->shutDown(); }
    LanguageManager* manager = LanguageManager::instance();
};

TEST_F(LanguageManagerTest, WithOnlyEnglishInstalledEnglishLoadsAndEveryOtherLanguageFails) {
    manager->init(kModuleFolder, kProfile);
    EXPECT_EQ(manager->getAvailLanguages(), uikit::kLanguageEnglish);
    EXPECT_EQ(manager->getCurrentLanguage(), 0);
    // init only scans the folder, so no string table is in the chain yet.
    EXPECT_FALSE(platform::findString(language::text::kProgramName));

    ASSERT_EQ(manager->loadLanguage(uikit::kLanguageEnglish), 1) << manager->lastError();
    EXPECT_EQ(manager->getCurrentLanguage(), uikit::kLanguageEnglish);
    EXPECT_EQ(platform::loadString(language::text::kProgramName), "VELMOR Tavrix Analog Field Setup");

    // A missing module, or a value that is no language bit, leaves everything as it was.
    for (int bit : {uikit::kLanguageGerman, uikit::kLanguageSpanish, 3, 0, -1, 32}) {
        EXPECT_NE(manager->loadLanguage(bit), 1) << bit;
        EXPECT_EQ(manager->getCurrentLanguage(), uikit::kLanguageEnglish) << bit;
        EXPECT_EQ(platform::loadString(language::text::kCancel), "Cancel") << bit;
    }

    manager->shutDown();
    EXPECT_EQ(manager->getCurrentLanguage(), 0);
    EXPECT_FALSE(platform::findString(language::text::kProgramName)) << "the module's table left with the module";
}

// A second language module (here the English one under the German name)
// replaces the first: its table comes in, the old one goes out.
TEST_F(LanguageManagerTest, SwitchingLanguageUnloadsThePreviousModule) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string dir = folder.path().toStdString() + "/";
    // The English module is copied under both names, so the switch to German changes tables while
    // the strings stay English and "OK" still matches.
    std::filesystem::copy_file(kModuleFolder + "/" + kProfile + "ENU.so", dir + kProfile + "ENU.so");
    std::filesystem::copy_file(kModuleFolder + "/" + kProfile + "ENU.so", dir + kProfile + "DEU.so");
    manager->init(dir, kProfile);
    EXPECT_EQ(manager->getAvailLanguages(), uikit::kLanguageEnglish | uikit::kLanguageGerman);

    ASSERT_EQ(manager->loadLanguage(uikit::kLanguageEnglish), 1) << manager->lastError();
    // Exactly one table in the chain confirms that each later load replaced it rather than adding
    // a second.
    ASSERT_EQ(platform::stringTables().size(), 1u);
    ASSERT_EQ(manager->loadLanguage(uikit::kLanguageGerman), 1) << manager->lastError();
    EXPECT_EQ(manager->getCurrentLanguage(), uikit::kLanguageGerman);
    EXPECT_EQ(platform::stringTables().size(), 1u);
    EXPECT_EQ(platform::loadString(language::text::kOk), "OK");
    // Back again: the first module comes back although it was loaded before.
    ASSERT_EQ(manager->loadLanguage(uikit::kLanguageEnglish), 1) << manager->lastError();
    EXPECT_EQ(platform::stringTables().size(), 1u);
    EXPECT_EQ(platform::loadString(language::text::kOk), "OK");
}

TEST_F(LanguageManagerTest, AFileThatIsNoLanguageModuleIsRefused) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string dir = folder.path().toStdString() + "/";
    {
        // A file with the expected module name but plain text inside, so init lists it and only
        // the load itself can fail.
        std::FILE* f = std::fopen((dir + kProfile + "ENU.so").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("not a library", f);
        std::fclose(f);
    }
    manager->init(dir, kProfile);
    EXPECT_EQ(manager->loadLanguage(uikit::kLanguageEnglish), 0);
    EXPECT_FALSE(manager->lastError().empty());
    EXPECT_EQ(manager->getCurrentLanguage(), 0);
}

}  // namespace
