/*
 * Checks how sensorlink quotes text it echoes back. echoedArgument wraps an argument in single
 * quotes and cuts it after sixty characters, adding "..." after the closing quote; a UTF-8
 * sequence counts as one character and is never split. echoedFileName leaves printable text of any
 * script as it is and writes control bytes, DEL, C1 controls and malformed UTF-8 as \xHH escapes.
 * Each table row runs under SCOPED_TRACE, so a failure names its case.
 */
#include "sensorlink/echoed_argument.h"

#include <gtest/gtest.h>

TEST(EchoedArgument, IsQuotedAndCutAfterSixtyCharactersWithUtf8SequencesKeptWhole) {
    const std::string sixty(60, 'a');
    std::string twoByteCharacters;  // "é" is two bytes
    // Seventy two-byte characters make 140 bytes, so the cut after sixty characters falls at byte
    // 120, the boundary that both multi-byte cases expect.
    for (int i = 0; i < 70; ++i) twoByteCharacters += "\xC3\xA9";
    const struct {
        const char* name;
        std::string text;
        std::string echoed;
    } cases[] = {
        {"empty", "", "''"},
        {"short", "COM1", "'COM1'"},
        {"exactly sixty", sixty, "'" + sixty + "'"},
        {"sixty-one", sixty + "b", "'" + sixty + "'..."},
        {"multi-byte characters count once", twoByteCharacters, "'" + twoByteCharacters.substr(0, 120) + "'..."},
        {"sixty multi-byte characters are not cut", twoByteCharacters.substr(0, 120),
         "'" + twoByteCharacters.substr(0, 120) + "'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sensorlink::echoedArgument(c.text), c.echoed);
    }
}

TEST(EchoedFileName, EscapesWhatATerminalWouldActOnAndKeepsLettersOfEveryScript) {
    const struct {
        const char* name;
        std::string text;
        std::string echoed;
    } cases[] = {
        {"a plain path", "/home/user/sensor.bak", "/home/user/sensor.bak"},
        {"letters of other scripts", "/tmp/Me\xC3\x9F" "daten-\xE6\xB8\xAC.bak", "/tmp/Me\xC3\x9F" "daten-\xE6\xB8\xAC.bak"},
        {"a line end", "a\nb.bak", "a\\x0Ab.bak"},
        {"an escape sequence", "\x1B[2Jx.bak", "\\x1B[2Jx.bak"},
        {"a carriage return and a tab", "a\rb\tc", "a\\x0Db\\x09c"},
        {"DEL", "a\x7F", "a\\x7F"},
        {"a C1 control in UTF-8", "a\xC2\x9B" "1m", "a\\xC2\\x9B1m"},
        {"a stray byte", "a\x9B" "b", "a\\x9Bb"},
        {"a sequence cut short", "a\xE6\xB8", "a\\xE6\\xB8"},
        {"an overlong form", "\xC0\xAF", "\\xC0\\xAF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sensorlink::echoedFileName(c.text), c.echoed);
    }
    // The same escaping applies inside echoedArgument, where the ESC and BEL bytes come out as
    // escapes within the quotes.
    EXPECT_EQ(sensorlink::echoedArgument("--port=\x1B]0;x\x07"), "'--port=\\x1B]0;x\\x07'");
}
