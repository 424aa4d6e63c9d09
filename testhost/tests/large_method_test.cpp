// Method files near the 1 MiB limit, with as many keys or variables as fit:
// every key and variable comes through with its value, and a key given twice
// far from its first place is still found.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ini_text.h"
#include "method_plan.h"
#include "method_variables.h"
#include "testkit/variable_manager.h"

namespace {

constexpr std::size_t kLimit = 1 << 20;

// Short names, so that as many keys fit as users have written: "k1adb0".
std::string nameOf(char prefix, int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%c%x", prefix, n);
    return text;
}
std::string keyName(int n) { return nameOf('k', n); }

TEST(LargeMethod, EveryKeyOfAFullFileIsRead) {
    // 110,000 keys of about 9 bytes each in one section, one in a second.
    std::string text = "[Method]\nName=m\nSegments=S\n[S]\nClass=X\n";
    constexpr int kKeys = 110000;
    for (int n = 0; n < kKeys; ++n) text += keyName(n) + "=" + std::to_string(n % 10) + "\n";
    text += "[Last]\nk0=last\n";
    ASSERT_LE(text.size(), kLimit);

    const auto parsed = host::parseIniText(text);
    ASSERT_TRUE(std::holds_alternative<host::IniText>(parsed)) << std::get<std::string>(parsed);
    const host::IniText& ini = std::get<host::IniText>(parsed);
    const host::IniSection* section = ini.find("S");
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(section->entries.size(), kKeys + 1u);
    for (int n : {0, 1, 54321, kKeys - 1}) {
        SCOPED_TRACE(n);
        const host::IniEntry* entry = section->find(keyName(n));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->value, std::to_string(n % 10));
        EXPECT_EQ(entry->line, n + 6);
    }
    EXPECT_EQ(ini.find("Last")->find("k0")->value, "last") << "the same key in another section is its own";

    const auto twice = host::parseIniText(text + "[Other]\n[S]\n");
    ASSERT_TRUE(std::holds_alternative<std::string>(twice));
    EXPECT_EQ(std::get<std::string>(twice), "line " + std::to_string(kKeys + 9) + ": section [S] again (first on line 4)");
    std::string keyAgain = text;
    keyAgain.insert(keyAgain.find("[Last]"), "k3=again\n");
    const auto again = host::parseIniText(keyAgain);
    ASSERT_TRUE(std::holds_alternative<std::string>(again));
    EXPECT_EQ(std::get<std::string>(again), "line " + std::to_string(kKeys + 6) + ": [S] k3 given twice");
}

TEST(LargeMethod, EveryVariableOfAFullFileIsDeclaredWithItsValue) {
    std::string text = "[Method]\nName=m\nSegments=S\n[S]\nClass=X\n[Variables]\n";
    constexpr int kVariables = 100000;
    for (int n = 0; n < kVariables; ++n)
        text += nameOf('v', n) + (n % 2 ? "=\"t\"\n" : "=" + std::to_string(n % 10) + "\n");
    ASSERT_LE(text.size(), kLimit);

    auto plan = host::planMethod(std::get<host::IniText>(host::parseIniText(text)), "/");
    ASSERT_TRUE(std::holds_alternative<host::MethodPlan>(plan)) << std::get<std::string>(plan);
    const auto& variables = std::get<host::MethodPlan>(plan).variables;
    ASSERT_EQ(variables.size(), static_cast<std::size_t>(kVariables));
    ASSERT_FALSE(host::declareVariables(variables).has_value());

    VariableManager* manager = VariableManager::instance();
    manager->getVariable(nameOf('v', 4))->setValue(-1.0);
    host::restoreVariables(variables);
    for (int n : {0, 4, 77776, kVariables - 2}) {  // the even ones are numbers
        SCOPED_TRACE(n);
        const Variable* variable = manager->getVariable(nameOf('v', n));
        ASSERT_NE(variable, nullptr);
        EXPECT_EQ(variable->getValue(), n % 10);
    }
    EXPECT_EQ(manager->getVariable(nameOf('v', kVariables - 1))->getStringValue(-1), "t");

    // A variable named like a host one is refused even among many.
    auto clash = variables;
    clash.back().name = "_TestStatus";
    const auto refused = host::declareVariables(clash);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->message, "[Variables] _TestStatus: the name is taken by a host variable");
    manager->reset();
}

}  // namespace
