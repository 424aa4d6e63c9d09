// Standard error written by two threads at once, each line in pieces: every
// line reaches the target whole, and a flush hands over a line's start.
#include "line_atomic_buffer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(LineAtomicBuffer, LinesOfTwoThreadsNeverMix) {
    std::stringstream target;
    {
        // The buffer sits between `err` and the stringstream's buffer; the target is read only
        // after the block, once the worker has joined and the buffer is gone.
        tavrix::LineAtomicBuffer lines(target.rdbuf());
        std::ostream err(&lines);
        const auto write = [&err](char tag) {
            // Each line is made by several << calls, so without line-atomic writing the two
            // threads' pieces could interleave within a line.
            for (int i = 0; i < 2000; ++i) err << "tavrix: " << tag << ' ' << i << " of " << 2000 << '\n';
        };
        std::thread worker(write, 'w');
        write('m');
        worker.join();
    }
    int count = 0;
    std::string line;
    while (std::getline(target, line)) {
        ++count;
        std::istringstream parts(line);
        std::string prefix, of;
        char tag = 0;
        int index = -1, total = 0;
        parts >> prefix >> tag >> index >> of >> total;
        // The five parsed parts followed by end of input leave no room for another thread's
        // fragment inside the line.
        EXPECT_TRUE(prefix == "tavrix:" && (tag == 'w' || tag == 'm') && index >= 0 && of == "of" && total == 2000 &&
                    parts.eof())
            << "a mixed line: " << line;
    }
    // 4000 lines, 2000 from each thread, means none was lost or joined to another.
    EXPECT_EQ(count, 4000);
}

TEST(LineAtomicBuffer, AFlushHandsOverAnUnfinishedLine) {
    std::stringstream target;
    tavrix::LineAtomicBuffer lines(target.rdbuf());
    std::ostream err(&lines);
    err << "\r[####      ] 40%";
    // The progress text has no newline, so it stays in the buffer until a flush hands it over.
    EXPECT_EQ(target.str(), "");
    err << std::flush;
    EXPECT_EQ(target.str(), "\r[####      ] 40%");
}

// A target that takes text until it is gone, as standard error after a hang-up.
class GoneTarget : public std::stringbuf {
public:
    // Setting gone makes both write paths report failure: xsputn accepts no characters and
    // overflow returns eof.
    bool gone = false;

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override { return gone ? 0 : std::stringbuf::xsputn(s, n); }
    int overflow(int c) override { return gone ? traits_type::eof() : std::stringbuf::overflow(c); }
};

TEST(LineAtomicBuffer, LinesTheTargetRefusesAreKeptAndTheStreamStaysGood) {
    GoneTarget target;
    tavrix::LineAtomicBuffer lines(&target);
    std::ostream err(&lines);
    err << "tavrix: shown\n";
    EXPECT_FALSE(lines.refusedAny());
    target.gone = true;
    // Once the target is gone, the flushed progress text does not show up among the kept lines;
    // only whole lines are kept.
    err << "tavrix: first unshown\n" << "\r[###.......] 30%" << std::flush << "\n";
    err << "tavrix: second " << "unshown\n";
    EXPECT_TRUE(err.good()) << "a later message would be lost";
    EXPECT_TRUE(lines.refusedAny());
    // The second line, written in two pieces, is kept as one line without its newline.
    EXPECT_EQ(lines.refusedLines(), (std::vector<std::string>{"tavrix: first unshown", "tavrix: second unshown"}));
    // Only the line written before the target went away reaches it.
    EXPECT_EQ(target.str(), "tavrix: shown\n");
}

}  // namespace
