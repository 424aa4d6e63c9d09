// Settings' numbers as users write them: only a whole decimal number within
// the setting's range is taken; anything else keeps the default and is kept
// as a problem naming the key, the value and the range.
#include <gtest/gtest.h>

#include <string>

#include "basekit/ini_storage.h"

namespace {

TEST(IniStorageNumbers, TakeOnlyWholeNumbersWithinTheRange) {
    constexpr NumberRange kByte{0, 255};
    struct Case {
        const char* text;
        NumberRange range;
        long read;            // what getNumber gives, with the default 7
        const char* problem;  // empty when taken
    };
    const Case cases[] = {
        {"28", kByte, 28, ""},
        {"+28", kByte, 28, ""},
        {"0", kByte, 0, ""},
        {"255", kByte, 255, ""},
        {"256", kByte, 7, "Field: '256' is not a whole number from 0 to 255"},
        {"-1", kByte, 7, "Field: '-1' is not a whole number from 0 to 255"},
        // Cut to 32 bits this would be 0x1C.
        {"4294967324", kByte, 7, "Field: '4294967324' is not a whole number from 0 to 255"},
        // Cut to 32 bits this would be 1, a write.
        {"4294967297", kInt32Range, 7, "Field: '4294967297' is not a whole number from -2147483648 to 2147483647"},
        {"-2147483648", kInt32Range, -2147483648L, ""},
        {"2147483648", kInt32Range, 7, "Field: '2147483648' is not a whole number from -2147483648"},
        {"99999999999999999999", kInt32Range, 7, "Field: '99999999999999999999' is not a whole number"},
        {"0x1C", kByte, 7, "Field: '0x1C' is not"},
        {"28 ", kByte, 7, "Field: '28 ' is not"},
        {" 28", kByte, 7, "Field: ' 28' is not"},
        {"2.0", kByte, 7, "Field: '2.0' is not"},
        {"+-2", kByte, 7, "Field: '+-2' is not"},
        {"", kByte, 7, "Field: '' is not"},
        {"1", kFlagRange, 1, ""},
        {"2", kFlagRange, 7, "Field: '2' is not 0 or 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        IniStorage storage;
        storage.setValue("Field", c.text);
        EXPECT_EQ(storage.getNumber("Field", 7, c.range), c.read);
        if (*c.problem == '\0') {
            EXPECT_TRUE(storage.problems().empty()) << storage.problems().front();
        } else {
            ASSERT_EQ(storage.problems().size(), 1u);
            EXPECT_EQ(storage.problems().front().rfind(c.problem, 0), 0u) << storage.problems().front();
        }
    }
}

TEST(IniStorageNumbers, AMissingKeyGivesTheDefaultWithoutAProblem) {
    IniStorage storage;
    EXPECT_EQ(storage.getNumber("Mode", 3, kFlagRange), 3);
    EXPECT_TRUE(storage.problems().empty());
}

}  // namespace
