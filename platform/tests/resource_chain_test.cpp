/*
 * Exercises the global chain of string tables. A table added later takes precedence for the ids it
 * shares with older ones, a table added twice is kept once, and lookups can be limited to the
 * tables registered for one module. Each test removes what it added, since the chain outlives the
 * test.
 */
#include "platform/resource_chain.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/module_handle.h"

namespace platform {
namespace {

void aFunctionOfTheTestProgram() {}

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
    // Id 2 is in both tables; later was added last, so its value wins.
    EXPECT_EQ(loadString(2), "zwei");
    EXPECT_EQ(loadString(3), "drei");
    EXPECT_FALSE(findString(4));
    // When no table holds an id, findString is empty and loadString returns an empty string.
    EXPECT_EQ(loadString(4), "");

    removeStringTable(&later);
    // With later gone, id 2 falls back to first's value.
    EXPECT_EQ(loadString(2), "two");
    EXPECT_FALSE(findString(3));
    removeStringTable(&first);
    EXPECT_TRUE(stringTables().empty());
}

TEST(ResourceChain, AModuleFindsOnlyTheIdsOfItsOwnTables) {
    // Two tables hold id 7; the newer one belongs to another module.
    const StringResource ownStrings[] = {{7, "own seven"}};
    const StringResource otherStrings[] = {{7, "other seven"}, {8, "other eight"}};
    const StringTable own{1033, ownStrings};
    const StringTable other{1033, otherStrings};
    const ModuleHandle thisProgram = moduleOfAddress(reinterpret_cast<const void*>(&aFunctionOfTheTestProgram));
    const int elsewhere = 0;
    const ModuleHandle otherModule = &elsewhere;  // any handle that is not this program's
    ASSERT_NE(thisProgram, nullptr);
    addStringTable(&own, thisProgram);
    addStringTable(&other, otherModule);

    EXPECT_EQ(findString(7, thisProgram), std::optional<std::string>("own seven"));
    EXPECT_FALSE(findString(8, thisProgram));
    EXPECT_EQ(findString(8, otherModule), std::optional<std::string>("other eight"));
    EXPECT_EQ(findString(7, nullptr), std::optional<std::string>("other seven"));  // the whole chain

    // Removing a table forgets its owner with it.
    removeStringTable(&other);
    // Re-adding later without a module leaves it with no owner, so a lookup restricted to
    // otherModule no longer sees id 8.
    addStringTable(&other);
    EXPECT_FALSE(findString(8, otherModule));
    removeStringTable(&other);
    removeStringTable(&own);
}

TEST(ModuleHandle, NamesAndAddressesGiveTheSameHandleForOneLibrary) {
    // moduleOfAddress lies in the library that defines it and the test function lies in the test
    // program, so the two handles must differ.
    const ModuleHandle chainLibrary = moduleOfAddress(reinterpret_cast<const void*>(&moduleOfAddress));
    const ModuleHandle program = moduleOfAddress(reinterpret_cast<const void*>(&aFunctionOfTheTestProgram));
    ASSERT_NE(chainLibrary, nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_NE(chainLibrary, program);
    EXPECT_EQ(loadedModule("libtavrix_resource_chain.so"), chainLibrary);
    EXPECT_EQ(loadedModule(""), nullptr);
    EXPECT_EQ(loadedModule("libnot_loaded_here.so"), nullptr);
}

}  // namespace
}  // namespace platform
