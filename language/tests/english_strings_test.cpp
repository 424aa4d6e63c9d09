#include "language/english_strings.h"

#include <gtest/gtest.h>

#include <cstring>

// The sensor information texts are ids 125 to 161 without a gap; their
// neighbours belong to texts this table does not carry.
TEST(EnglishStrings, EveryIdOfTheSensorInformationHasATextAndNoOtherIdHasOne) {
    for (int id = 125; id <= 161; ++id) {
        const char* text = englishString(id);
        ASSERT_NE(text, nullptr) << "id " << id;
        EXPECT_GT(std::strlen(text), 0u) << "id " << id;
    }
    for (int id : {0, -1, 124, 162, 50001}) EXPECT_EQ(englishString(id), nullptr) << "id " << id;
    EXPECT_EQ(language::englishStringTable().size(), 161u - 125u + 1u);
}

// Texts that callers format or compare: placeholders and punctuation must
// stand exactly as the program shows them.
TEST(EnglishStrings, TextsStandExactlyAsShown) {
    const struct {
        int id;
        const char* text;
    } cases[] = {
        {125, "Data Item"},
        {134, "Error reading field $%02X"},
        {138, "Voltage, Bipolar (+/- 10 VDC)"},
        {143, "Velocity Without Direction"},
        {150, "in"},
        {155, "uS/in (m/s)"},
        {161, "6 Stages"},
    };
    for (const auto& c : cases) EXPECT_STREQ(englishString(c.id), c.text) << "id " << c.id;
}
