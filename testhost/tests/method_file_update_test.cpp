// The method window's edits written back into a method file's text: only the
// changed lines differ, comments (in their column) and other sections stay,
// new keys join their section, sections and keys come and go whole, and the
// file's own line ends stay.
#include <gtest/gtest.h>

#include "method_file_update.h"

namespace host {
namespace {

// The text every case below edits. It has a leading comment line and three sections. One key's
// value is followed by spaces and a trailing comment. One value is quoted. Every line ends in LF,
// the last one included.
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

TEST(MethodFileUpdate, WritesChangedAndNewKeysAndKeepsTheRest) {
    // Each case pairs the per-section changes given to updateMethodText with the whole text
    // expected back. An empty change list must give back kMethod byte for byte.
    struct Case {
        const char* name;
        std::vector<SectionChanges> changes;
        std::string expected;
    };
    // The part of kMethod that no case here touches: everything up to and including the Class line
    // of [Online].
    const std::string head = "; a method\n[Method]\nName=Final test\nSegments=Online,Read\n\n[Online]\n"
                             "Class=TavrixAnalogBringOnlineTestSegment\n";
    // In kMethod, "AbortOnError=1" is followed by 8 spaces, so the ';' sits at column 22. "0" has
    // the same width and keeps that column. The 19-character long value reaches column 32, past
    // the comment, so exactly one blank separates them. An empty value gets 9 spaces, so ';' stays
    // at column 22. New keys land after the section's last key, before the blank line. A value
    // with a leading space, or with a space before ';', is quoted. "a;b" stays plain.
    const Case cases[] = {
        {"nothing", {}, kMethod},
        {"a changed key keeps its comment in its column",
         {{"Online", {{"AbortOnError", "0"}}}},
         head + "AbortOnError=0        ; stop on failure\n\n[Read]\nClass=TavrixAnalogCommunicationTestSegment\n"
                "Var=\"Version\"\n"},
        {"a longer value pushes the comment on, one blank after it",
         {{"Online", {{"AbortOnError", "a-rather-long-value"}}}},
         head + "AbortOnError=a-rather-long-value ; stop on failure\n\n[Read]\n"
                "Class=TavrixAnalogCommunicationTestSegment\nVar=\"Version\"\n"},
        {"an empty value keeps the comment a comment",
         {{"Online", {{"AbortOnError", ""}}}},
         head + "AbortOnError=         ; stop on failure\n\n[Read]\nClass=TavrixAnalogCommunicationTestSegment\n"
                "Var=\"Version\"\n"},
        {"a new key follows the section's last key, a quoted key stays quoted",
         {{"Online", {{"PSDevClass", "SimulatedPowerSupply"}}}, {"Read", {{"Var", "Serial"}, {"Mode", "1"}}}},
         head + "AbortOnError=1        ; stop on failure\nPSDevClass=SimulatedPowerSupply\n\n[Read]\n"
                "Class=TavrixAnalogCommunicationTestSegment\nVar=\"Serial\"\nMode=1\n"},
        {"values that would read otherwise are quoted",
         {{"Online", {{"Text", " padded"}, {"Command", "OUTP ;OFF"}, {"Plain", "a;b"}}}},
         head + "AbortOnError=1        ; stop on failure\nText=\" padded\"\nCommand=\"OUTP ;OFF\"\nPlain=a;b\n\n"
                "[Read]\nClass=TavrixAnalogCommunicationTestSegment\nVar=\"Version\"\n"},
    };
    // SCOPED_TRACE tags any failure with the case name. The ASSERT stops the case and prints the
    // error before std::get<std::string> could throw on a MethodTextError.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto updated = updateMethodText(kMethod, c.changes);
        ASSERT_TRUE(std::holds_alternative<std::string>(updated)) << std::get<MethodTextError>(updated).message;
        EXPECT_EQ(std::get<std::string>(updated), c.expected);
    }
}

// The spaces around '=' and the quotes of Var are kept. The tab before Mode's comment is kept too.
TEST(MethodFileUpdate, KeepsCommentsOfQuotedAndTabbedLines) {
    const std::string text = "[S]\nVar = \"Version\"   ; the variable\nMode=1\t; tab\n";
    // The quoted value grows from 9 to 15 characters. That passes the comment's old column (9 plus
    // 3 spaces), so the expected text has one blank before ';'.
    const auto updated = updateMethodText(text, {{"S", {{"Var", "Serial Number"}, {"Mode", "0"}}}});
    ASSERT_TRUE(std::holds_alternative<std::string>(updated)) << std::get<MethodTextError>(updated).message;
    EXPECT_EQ(std::get<std::string>(updated), "[S]\nVar = \"Serial Number\" ; the variable\nMode=0\t; tab\n");
}

// Every edit of a CR LF file, new lines included, keeps CR LF; the result
// parses back to what was asked.
TEST(MethodFileUpdate, ACrLfFileStaysCrLf) {
    // CR LF throughout, with trailing comments after Segments and K, and a blank line between
    // sections.
    const std::string text =
        "[Method]\r\nSegments=A,B   ; run order\r\n\r\n[A]\r\nClass=X\r\nK=1 ; keep\r\n\r\n[B]\r\nClass=Y\r\n";
    // Each case holds an already computed result, so one loop checks every operation.
    struct Case {
        const char* name;
        MethodTextResult result;
        std::string expected;
    };
    // The new key, the added section with its leading blank line, and each moved or kept line all
    // end in CR LF. removeSection and removeKey take the whole lines, trailing comments included.
    const Case cases[] = {
        {"changed and new keys", updateMethodText(text, {{"A", {{"K", "2"}, {"New", "v"}}}}),
         "[Method]\r\nSegments=A,B   ; run order\r\n\r\n[A]\r\nClass=X\r\nK=2 ; keep\r\nNew=v\r\n\r\n[B]\r\n"
         "Class=Y\r\n"},
        {"an added section", addSection(text, "C", {{"Class", "Z"}, {"Path", " padded"}}),
         text + "\r\n[C]\r\nClass=Z\r\nPath=\" padded\"\r\n"},
        {"a removed section", removeSection(text, "A"),
         "[Method]\r\nSegments=A,B   ; run order\r\n\r\n[B]\r\nClass=Y\r\n"},
        {"swapped sections", swapSections(text, "B", "A"),
         "[Method]\r\nSegments=A,B   ; run order\r\n\r\n[B]\r\nClass=Y\r\n\r\n[A]\r\nClass=X\r\nK=1 ; keep\r\n"},
        {"swapped keys", swapKeys(text, "A", "Class", "K"),
         "[Method]\r\nSegments=A,B   ; run order\r\n\r\n[A]\r\nK=1 ; keep\r\nClass=X\r\n\r\n[B]\r\nClass=Y\r\n"},
        {"a removed key", removeKey(text, "A", "K"),
         "[Method]\r\nSegments=A,B   ; run order\r\n\r\n[A]\r\nClass=X\r\n\r\n[B]\r\nClass=Y\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(std::holds_alternative<std::string>(c.result)) << std::get<MethodTextError>(c.result).message;
        EXPECT_EQ(std::get<std::string>(c.result), c.expected);
    }
}

TEST(MethodFileUpdate, SectionsComeAndGoWholeAndKeepTheOthers) {
    struct Case {
        const char* name;
        MethodTextResult result;
        std::string expected;
    };
    // This text has no final line end. Its comment line sits between A's last key and [B].
    const std::string noEnd = "[A]\nK=1\n\n; about B\n[B]\nK=2";
    // Removing the last section ends the text right before "\n[Read]": the blank line goes and the
    // previous line keeps its LF. The "; about B" line belongs to [B], so it survives A's removal.
    // It also stays between the swapped blocks. Adding to noEnd first ends its last line, then
    // adds a blank line and the section.
    const Case cases[] = {
        {"the last section goes with the blank line before it", removeSection(kMethod, "Read"),
         std::string(kMethod).substr(0, std::string(kMethod).find("\n[Read]"))},
        {"the comment lines after a section's last key stay", removeSection(noEnd, "A"), "; about B\n[B]\nK=2"},
        {"a section between others takes one blank line with it", removeSection(kMethod, "Online"),
         "; a method\n[Method]\nName=Final test\nSegments=Online,Read\n\n[Read]\n"
         "Class=TavrixAnalogCommunicationTestSegment\nVar=\"Version\"\n"},
        {"a section added to a text without a last line end", addSection(noEnd, "C", {{"Class", "Z"}}),
         noEnd + "\n\n[C]\nClass=Z\n"},
        {"swapping gives the last line its end", swapSections(noEnd, "A", "B"), "[B]\nK=2\n\n; about B\n[A]\nK=1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(std::holds_alternative<std::string>(c.result)) << std::get<MethodTextError>(c.result).message;
        EXPECT_EQ(std::get<std::string>(c.result), c.expected);
    }
}

TEST(MethodFileUpdate, RefusesWhatTheFileCannotHold) {
    struct Case {
        std::string text;
        std::vector<SectionChanges> changes;
        std::string message;
    };
    // A value with a line end would add a line such as a new section header. Var is quoted in the
    // file, so a value holding a quote is refused.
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
    // These operations' messages must match exactly. They cover a duplicate section, a name
    // holding ']', a value with a line end in an added section, and an unknown section or key for
    // each operation.
    const std::pair<MethodTextResult, std::string> structural[] = {
        {addSection(kMethod, "Online", {}), "section [Online] is already in the file"},
        {addSection(kMethod, "A]B", {}), "'A]B' cannot name a section"},
        {addSection(kMethod, "New", {{"K", "a\nb"}}), "[New] K: a value cannot hold a line end"},
        {removeSection(kMethod, "Missing"), "no section [Missing] in the file"},
        {swapSections(kMethod, "Online", "Missing"), "no section [Missing] in the file"},
        {removeKey(kMethod, "Online", "Missing"), "no key Missing in [Online]"},
        {swapKeys(kMethod, "Online", "Class", "Missing"), "no key Missing in [Online]"},
    };
    // Each pair holds a result and the exact message it must carry.
    for (const auto& [result, message] : structural) {
        SCOPED_TRACE(message);
        ASSERT_TRUE(std::holds_alternative<MethodTextError>(result));
        EXPECT_EQ(std::get<MethodTextError>(result).message, message);
    }
}

}  // namespace
}  // namespace host
