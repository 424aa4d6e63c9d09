// The brick's string table, found through the brick's module handle as the
// segments file their errors.
#include <gtest/gtest.h>

#include <string>

#include "basekit/error.h"
#include "loaded_brick.h"
#include "platform/module_handle.h"
#include "platform/resource_chain.h"

namespace {

// Its address identifies the test program's own module, which does not hold the brick's strings.
void aFunctionOfTheTestProgram() {}

// Pairs a string id with the text the brick's table must hold for it.
struct StringCase {
    int id;
    const char* text;
};

TEST(BrickStrings, ErrorsTakeTheirTextFromTheBricksOwnTable) {
    ASSERT_NE(loadedBrick().handle, nullptr);
    // The brick is loaded first so its module can then be found by file name.
    const platform::ModuleHandle brickModule = platform::loadedModule("TavrixAnalog.brk");
    ASSERT_NE(brickModule, nullptr);

    const StringCase cases[] = {
        {50001, "No Tavrix Analog Device Found"},
        {50002, "Can not find a variable"},
        {50003, "Can not find power supply"},
        {50006, "TavrixAnalogGlobalConfiguration function must have a double for its length and full-scale "
                "velocity arguments"},
        {50008, "Can not access path"},
        {50015, "Tavrix Analog functions must have integers for their velocity flag arguments"},
        {50016, "TavrixAnalogOutputConfiguration function must have a double for its full-scale velocity argument"},
        {50017, "No power supply device found"},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.id);
        Error error;
        // set returns 1 when the id is found in the given module, and the message takes that text.
        EXPECT_EQ(error.set(1, c.id, "BaseTavrixAnalogTestSegment", brickModule, 0, 0, 0), 1);
        EXPECT_EQ(error.message(), c.text);
        EXPECT_EQ(error.category(), 1);
        EXPECT_EQ(error.stringId(), c.id);
        EXPECT_EQ(error.source(), "BaseTavrixAnalogTestSegment");
        const Error copy = error;  // what a specimen keeps
        EXPECT_EQ(copy.message(), c.text);
    }
    // Ids 50001 to 50017 must each have non-empty text and 50018 must have none. So the table runs
    // without gaps up to 50017 and stops there.
    for (int id = 50001; id <= 50017; ++id)
        EXPECT_FALSE(platform::findString(id, brickModule).value_or("").empty()) << id;
    EXPECT_FALSE(platform::findString(50018, brickModule));
}

TEST(BrickStrings, AnotherModuleDoesNotAnswerForTheBrick) {
    ASSERT_NE(loadedBrick().handle, nullptr);
    const platform::ModuleHandle program =
        platform::moduleOfAddress(reinterpret_cast<const void*>(&aFunctionOfTheTestProgram));
    Error error;
    // Given the program's module, set returns 0 and the message becomes a not-found text naming
    // the id. The id itself is still kept.
    EXPECT_EQ(error.set(1, 50001, "BaseTavrixAnalogTestSegment", program, 0, 0, 0), 0);
    EXPECT_EQ(error.message(), "String 50001 not found");
    EXPECT_EQ(error.stringId(), 50001);
}

}  // namespace
