// Changed settings written back into a method file's text: only the changed
// lines differ, comments and other sections stay, new keys join their section.
#include <gtest/gtest.h>

#include "method_file_update.h"

namespace host {
namespace {

// Every case uses this text. It has an inline comment on AbortOnError and a quoted Var value, so
// that both rules can be seen.
const char* const kMethod =
    "; a method\n"
    "[Method]\n"
    "Name=Final test\n"
    "Segments=Online,Read\n"
    "\n"
    "[Online]\n"
    "Class=TavrixAnalogBringOnlineTestSegment\n"
    "AbortOnError=1        ; stop on failure\n"
    "\n"
    "[Read]\n"
    "Class=TavrixAnalogCommunicationTestSegment\n"
    "Var=\"Version\"\n";

// Each case updates the same text and compares the whole result, so any line changed beyond the
// intended ones fails.
TEST(MethodFileUpdate, WritesChangedAndNewKeysAndKeepsTheRest) {
    struct Case {
        const char* name;
        std::vector<SectionChanges> changes;
        std::string expected;
    };
    // The text shared by all expectations, up to Online's Class line.
    const std::string head = "; a method\n[Method]\nName=Final test\nSegments=Online,Read\n\n[Online]\n"
                             "Class=TavrixAnalogBringOnlineTestSegment\n";
    // A new key goes after the section's last key, before the blank line. In the last case "
    // padded" and "OUTP ;OFF" gain quotes while "a;b" is written plain, so quoting depends on
    // where the semicolon and blanks stand.
    const Case cases[] = {
        {"nothing", {}, kMethod},
        {"a changed key loses only its own comment",
         {{"Online", {{"AbortOnError", "0"}}}},
         head + "AbortOnError=0\n\n[Read]\nClass=TavrixAnalogCommunicationTestSegment\nVar=\"Version\"\n"},
        {"a new key follows the section's last key, a quoted key stays quoted",
         {{"Online", {{"PSDevClass", "SimulatedPowerSupply"}}}, {"Read", {{"Var", "Serial"}, {"Mode", "1"}}}},
         head + "AbortOnError=1        ; stop on failure\nPSDevClass=SimulatedPowerSupply\n\n[Read]\n"
                "Class=TavrixAnalogCommunicationTestSegment\nVar=\"Serial\"\nMode=1\n"},
        {"values that would read otherwise are quoted",
         {{"Online", {{"Text", " padded"}, {"Command", "OUTP ;OFF"}, {"Plain", "a;b"}}}},
         head + "AbortOnError=1        ; stop on failure\nText=\" padded\"\nCommand=\"OUTP ;OFF\"\nPlain=a;b\n\n"
                "[Read]\nClass=TavrixAnalogCommunicationTestSegment\nVar=\"Version\"\n"},
    };
    for (const Case& c : cases) {
        // Names the failing case in the report.
        SCOPED_TRACE(c.name);
        const auto updated = updateMethodText(kMethod, c.changes);
        ASSERT_TRUE(std::holds_alternative<std::string>(updated)) << std::get<MethodTextError>(updated).message;
        EXPECT_EQ(std::get<std::string>(updated), c.expected);
    }
}

TEST(MethodFileUpdate, RefusesWhatTheFileCannotHold) {
    struct Case {
        std::string text;
        std::vector<SectionChanges> changes;
        std::string message;
    };
    // Each case refuses the whole update: an unknown section, a value with a line end that would
    // start a new section, a quote in a value written quoted, and a text whose section header
    // lacks its bracket.
    const Case cases[] = {
        {kMethod, {{"Missing", {{"A", "1"}}}}, "no section [Missing] in the file"},
        {kMethod, {{"Online", {{"A", "1\n[Method]"}}}}, "[Online] A: a value cannot hold a line end"},
        {kMethod, {{"Read", {{"Var", "say \"hi\""}}}}, "[Read] Var: a quoted value cannot hold a quote"},
        {"[Online\n", {}, "line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const auto updated = updateMethodText(c.text, c.changes);
        ASSERT_TRUE(std::holds_alternative<MethodTextError>(updated));
        EXPECT_NE(std::get<MethodTextError>(updated).message.find(c.message), std::string::npos)
            << std::get<MethodTextError>(updated).message;
    }
}

}  // namespace
}  // namespace host
