#include "sensorlink/echoed_argument.h"

#include <gtest/gtest.h>

TEST(EchoedArgument, IsQuotedAndCutAfterSixtyCharactersWithUtf8SequencesKeptWhole) {
    const std::string sixty(60, 'a');
    std::string twoByteCharacters;  // "é" is two bytes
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
