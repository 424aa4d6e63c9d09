// The host's configuration text: values as the objects will read them, and
// the line that is wrong.
#include <gtest/gtest.h>

#include "ini_text.h"

namespace {

using host::IniText;
using host::parseIniText;

TEST(IniText, ValuesCommentsAndQuotes) {
    // The text starts with a UTF-8 byte order mark and has one CRLF line; comments start with ';'
    // or '#'.
    const auto parsed = parseIniText(
        "\xEF\xBB\xBF; leading comment\n"
        "[Device Bench]\r\n"
        "  OffCommand = OUTP OFF;*WAI   ; the supply's own separator stays\n"
        "LineEnd=\\r\\n\n"
        "Empty=\n"
        "# another comment\n"
        "[Variables]\n"
        "Serial=\"0012 ; 34\"  ; quoted: the comment sign inside is text\n"
        "Number=12.5\n");
    ASSERT_TRUE(std::holds_alternative<IniText>(parsed)) << std::get<std::string>(parsed);
    const IniText& ini = std::get<IniText>(parsed);
    ASSERT_EQ(ini.sections.size(), 2u);
    const host::IniSection* bench = ini.find("Device Bench");
    ASSERT_NE(bench, nullptr);
    // The ';' joined to the text stays in the value, while the one after spaces starts a comment
    // and is dropped with its trailing spaces.
    EXPECT_EQ(bench->find("OffCommand")->value, "OUTP OFF;*WAI");
    // Escape sequences are kept as literal backslash text.
    EXPECT_EQ(bench->find("LineEnd")->value, "\\r\\n");
    EXPECT_EQ(bench->find("Empty")->value, "");
    const host::IniSection* variables = ini.find("Variables");
    EXPECT_EQ(variables->find("Serial")->value, "0012 ; 34");
    // The quoted flag records that the value was given in quotes, which is how "0012 ; 34" keeps
    // its ';' and its spaces.
    EXPECT_TRUE(variables->find("Serial")->quoted);
    EXPECT_FALSE(variables->find("Number")->quoted);
    EXPECT_EQ(variables->find("Number")->line, 9);
}

TEST(IniText, RefusesNamingTheLine) {
    // Each bad text is paired with the exact message expected, naming its 1-based line.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"Key=1\n", "line 1: a key before the first section"},
        {"[A]\nx=1\n[B]\n[A]\n", "line 4: section [A] again (first on line 1)"},
        {"[A]\nx=1\nx=2\n", "line 3: [A] x given twice"},
        {"[A]\nx=\"open\n", "line 2: [A] x: the quote is not closed"},
        {"[A\n", "line 1: the section name has no closing ']'"},
        {"[A]\njust words\n", "line 2: neither [section], key=value nor a comment: 'just words'"},
        {"[A]\n=5\n", "line 2: a value without a key in [A]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parseIniText(c.text);
        // On failure the result holds the message string instead of an IniText.
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_EQ(std::get<std::string>(parsed), c.message);
    }
}

}  // namespace
