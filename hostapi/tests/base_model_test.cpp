// Model bases: validation through children, the task's own settings, and
// the brick descriptor's texts and settings.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "basekit/brick_descriptor.h"
#include "testkit/base_test_segment.h"

namespace {

// Counts how often isValid is called and always returns the answer it was built with.
class CountingModel : public BaseModel {
public:
    explicit CountingModel(int valid) : valid_(valid) {}
    int isValid() override {
        ++asked;
        return valid_;
    }
    int asked = 0;

private:
    int valid_;
};

// validate must call isValid on every child, even after one fails, and returns 1 only when all of
// them return 1.
TEST(BaseModelWithChildren, ValidatesOnlyWhenEveryChildDoesAndAsksThemAll) {
    BaseModelWithChildren parent;
    CountingModel good(1), bad(0), later(1);
    parent.addChild(&good);
    parent.addChild(&bad);
    parent.addChild(&later);
    // good returns 1 and bad returns 0, so the parent returns 0.
    EXPECT_EQ(parent.validate(), 0);
    EXPECT_EQ(later.asked, 1);  // asked although an earlier child failed
    parent.removeChild(&bad);
    // With bad removed, the two remaining children both return 1, so the parent returns 1.
    EXPECT_EQ(parent.validate(), 1);
}

// Writing a segment's config and reading it into a fresh segment brings back the internal name and
// the enabled flag.
TEST(BaseTestSegment, TheHostBaseKeysComeBackUnchanged) {
    BaseTestSegment written;
    written.internalName("Online");
    written.setEnabled(0);
    IniStorage storage;
    written.writeConfig(&storage);

    BaseTestSegment read;
    read.readConfig(&storage);
    EXPECT_EQ(read.internalName(), "Online");
    EXPECT_EQ(read.getEnabled(), 0);

    BaseTestSegment untouched;  // missing keys keep the members
    IniStorage empty;
    untouched.readConfig(&empty);
    // A fresh segment is enabled (1) with an empty internal name, and an empty storage keeps those
    // values.
    EXPECT_EQ(untouched.getEnabled(), 1);
    EXPECT_EQ(untouched.internalName(), "");
}

// Text indexes start at 1: text(1) is "Class", text(2) is an empty string and text(3) is null.
// Index 0 and index 9, past the eight texts, also give null.
TEST(BrickDescriptor, KeepsNullTextsApartFromEmptyOnesAndSettingsInOrder) {
    BrickDescriptor d(4, "Class", "", nullptr, "View", "TavrixAnalog.brk", nullptr, "26", nullptr, 1, 2, 3, nullptr);
    EXPECT_EQ(d.text(2), std::optional<std::string>(""));
    EXPECT_EQ(d.text(3), std::nullopt);
    EXPECT_EQ(d.text(0), std::nullopt);
    EXPECT_EQ(d.text(9), std::nullopt);
    EXPECT_EQ(d.number(3), 3u);

    d.setValue("numberofchannels", "1");
    d.setValue("channelprefixname", "_TAVRIXANALOG");
    d.setValue("numberofchannels", "2");  // replaced in place
    // Settings keep the order in which they were first added.
    EXPECT_EQ(d.values(), (std::vector<std::pair<std::string, std::string>>{{"numberofchannels", "2"},
                                                                           {"channelprefixname", "_TAVRIXANALOG"}}));

    IniStorage storage;
    d.writeConfig(&storage);
    // A null text writes no key (Text3 and the last text are absent), while an empty text writes
    // an empty value.
    EXPECT_EQ(storage.getValue("Kind", -1L), 4);
    EXPECT_EQ(storage.getValue("Text1", "?"), "Class");
    EXPECT_EQ(storage.getValue("Text2", "?"), "");
    EXPECT_FALSE(storage.hasKey("Text3"));
    EXPECT_EQ(storage.getValue("Number2", -1L), 2);
    EXPECT_FALSE(storage.hasKey("LastText"));
    EXPECT_EQ(storage.getValue("channelprefixname", "?"), "_TAVRIXANALOG");
}

}  // namespace
