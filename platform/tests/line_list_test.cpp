#include "platform/line_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace platform {
namespace {

TEST(LineList, LinesFromGivesTheNewerLines) {
    LineList list;
    for (const char* line : {"TX: [Get][49][TERM]", "RX: [OK]", "RX: "}) list.append(line);
    EXPECT_EQ(list.linesFrom(1), (std::vector<std::string>{"RX: [OK]", "RX: "}));
    EXPECT_TRUE(list.linesFrom(3).empty());
    EXPECT_TRUE(list.linesFrom(10).empty());
    list.clear();
    EXPECT_EQ(list.size(), 0u);
    EXPECT_TRUE(list.snapshot().empty());
    // The indexes count on through a clear: a reader's mark stays true.
    EXPECT_EQ(list.endIndex(), 3u);
    list.append("TX: [Set]");
    EXPECT_EQ(list.linesFrom(3), std::vector<std::string>{"TX: [Set]"});
    EXPECT_EQ(list.linesFrom(0), std::vector<std::string>{"TX: [Set]"});
}

TEST(LineList, ACapacityKeepsTheLatestLinesAndReadersFollowByIndex) {
    LineList list(3);
    for (int i = 0; i < 5; ++i) list.append(std::to_string(i));
    EXPECT_EQ(list.snapshot(), (std::vector<std::string>{"2", "3", "4"}));
    EXPECT_EQ(list.endIndex(), 5u);
    // A reader that last saw line 0 gets what is still kept; one that saw
    // line 3 gets line 4 only.
    EXPECT_EQ(list.linesFrom(1), (std::vector<std::string>{"2", "3", "4"}));
    EXPECT_EQ(list.linesFrom(4), std::vector<std::string>{"4"});
    list.setCapacity(2);
    EXPECT_EQ(list.snapshot(), (std::vector<std::string>{"3", "4"}));
    list.setCapacity(0);
    for (int i = 5; i < 10; ++i) list.append(std::to_string(i));
    EXPECT_EQ(list.size(), 7u) << "without a capacity every line is kept";
}

// One thread appends numbered lines while another reads and empties the
// list: every snapshot holds a run of consecutive lines in order, and the
// listener hears every line once.
TEST(LineList, ConcurrentAppendReadAndClear) {
    constexpr int kLines = 20000;
    LineList list;
    std::atomic<int> heard{0};
    list.setListener([&](const std::string&) { ++heard; });
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < kLines; ++i) list.append(std::to_string(i));
        done = true;
    });
    int rounds = 0;
    bool ordered = true;
    while (!done.load() || rounds == 0) {
        const auto lines = list.snapshot();
        for (std::size_t i = 1; i < lines.size(); ++i)
            ordered = ordered && std::stoi(lines[i]) == std::stoi(lines[i - 1]) + 1;
        if (++rounds % 3 == 0) list.clear();
        (void)list.size();
        (void)list.linesFrom(list.endIndex() / 2);
    }
    writer.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(heard.load(), kLines);
    const auto rest = list.snapshot();
    if (!rest.empty()) {
        EXPECT_EQ(rest.back(), std::to_string(kLines - 1));
    }
}

}  // namespace
}  // namespace platform
