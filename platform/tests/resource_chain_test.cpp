#include "platform/resource_chain.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ResourceChain, TheNewestTableThatHoldsAnIdWins) {
    const StringResource firstStrings[] = {{1, "one"}, {2, "two"}};
    const StringResource laterStrings[] = {{2, "zwei"}, {3, "drei"}};
    const StringTable first{1033, firstStrings};
    const StringTable later{1031, laterStrings};
    addStringTable(&first);
    addStringTable(&later);
    addStringTable(&later);  // once only
    EXPECT_EQ(stringTables().size(), 2u);
    EXPECT_EQ(loadString(1), "one");
    EXPECT_EQ(loadString(2), "zwei");
    EXPECT_EQ(loadString(3), "drei");
    EXPECT_FALSE(findString(4));
    EXPECT_EQ(loadString(4), "");

    removeStringTable(&later);
    EXPECT_EQ(loadString(2), "two");
    EXPECT_FALSE(findString(3));
    removeStringTable(&first);
    EXPECT_TRUE(stringTables().empty());
}

}  // namespace
}  // namespace platform
