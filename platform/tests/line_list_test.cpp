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
        (void)list.linesFrom(lines.size() / 2);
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
