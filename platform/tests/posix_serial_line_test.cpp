// The POSIX serial line on a real pseudo-terminal.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/serial_line.h"
#include "pty_pair.h"

namespace platform {
namespace {

using testing::Bytes;
using testing::PtyPair;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Whole milliseconds since start on the monotonic clock, truncated, for bounding how long a call
// took.
long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

// Each test gets a fresh pseudo-terminal pair and a line on its slave side; line is declared after
// pty, so it is destroyed and closed first.
class PosixSerialLineTest : public ::testing::Test {
protected:
    void SetUp() override { reopen(); }

    // Drops the old line before opening again, because a second open of the device is refused with
    // EBUSY while the first is open.
    void reopen() {
        line.reset();
        int error = -1;
        line = openPosixSerialLine(pty.slavePath(), error);
        ASSERT_NE(line, nullptr) << "open failed, errno " << error;
        EXPECT_EQ(error, 0);
    }

    // Sets only the three read fields; the write fields keep what a default CommTimeouts holds.
    void setReadTimeouts(uint32_t interval, uint32_t multiplier, uint32_t constant) {
        CommTimeouts t;
        t.readInterval = interval;
        t.readTotalMultiplier = multiplier;
        t.readTotalConstant = constant;
        ASSERT_EQ(line->setTimeouts(t), 0);
    }

    // Reads n bytes from the line; `error` and the elapsed time are recorded.
    Bytes readFromLine(std::size_t n, int& error, long long& elapsedMs) {
        // The buffer is sized for n and shrunk to the count read reported, so the result compares
        // directly with what the far end sent.
        Bytes buffer(n);
        std::size_t received = 0;
        const auto start = Clock::now();
        error = line->read(buffer.data(), n, received);
        elapsedMs = msSince(start);
        buffer.resize(received);
        return buffer;
    }

    PtyPair pty;
    std::unique_ptr<SerialLine> line;
};

// Every byte a terminal might treat specially: CR, LF, XON, XOFF, 0xFF (the
// parity-mark escape), NUL, and the interrupt, end-of-file, erase and kill
// characters.
const Bytes kSpecialBytes = {0x0D, 0x0A, 0x11, 0x13, 0xFF, 0x00, 0x03, 0x04, 0x7F, 0x15, 0x1A, 0x0D, 0x0D};

TEST_F(PosixSerialLineTest, BytesTravelUnchangedBothWays) {
    // No interval or multiplier and a 2000 ms constant: the read waits up to 2 s in total for
    // every requested byte.
    setReadTimeouts(0, 0, 2000);
    pty.send(kSpecialBytes);
    int error = -1;
    long long elapsed = 0;
    EXPECT_EQ(readFromLine(kSpecialBytes.size(), error, elapsed), kSpecialBytes);
    EXPECT_EQ(error, 0);

    std::size_t written = 0;
    ASSERT_EQ(line->write(kSpecialBytes.data(), kSpecialBytes.size(), written), 0);
    EXPECT_EQ(written, kSpecialBytes.size());
    // Asking for one byte more than was written, with a 500 ms limit, shows nothing such as an
    // added CR was put on the wire.
    EXPECT_EQ(pty.receive(kSpecialBytes.size() + 1, 500), kSpecialBytes);  // and nothing more
}

TEST_F(PosixSerialLineTest, ReadLeavesBytesBeyondTheCountForTheNextRead) {
    setReadTimeouts(0, 0, 2000);
    pty.send({1, 2, 3, 4, 5, 6, 7, 8});
    int error = -1;
    long long elapsed = 0;
    // All 8 bytes arrive before the first read, which takes exactly 6; the second read gets the
    // other 2 rather than them being lost.
    EXPECT_EQ(readFromLine(6, error, elapsed), (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(readFromLine(6, error, elapsed), (Bytes{7, 8}));
}

// One row of the read timing table: the timeouts, the bytes already waiting, how many to ask for,
// how many must come back, and the window the elapsed time must fall in.
struct ReadTimingCase {
    const char* name;
    CommTimeouts timeouts;
    Bytes waiting;  // already sent by the far end when the read starts
    std::size_t requested;
    std::size_t expectedCount;
    long long minMs;  // the read must not give up before this
    long long maxMs;  // generous bound for a loaded machine
};

// Makes gtest show each row by its name instead of a dump of its bytes.
void PrintTo(const ReadTimingCase& c, std::ostream* out) { *out << c.name; }

class ReadTimingTest : public PosixSerialLineTest, public ::testing::WithParamInterface<ReadTimingCase> {};

TEST_P(ReadTimingTest, EndsByTheTimeoutRules) {
    const auto& c = GetParam();
    ASSERT_EQ(line->setTimeouts(c.timeouts), 0);
    if (!c.waiting.empty()) pty.send(c.waiting);
    int error = -1;
    long long elapsed = 0;
    const Bytes got = readFromLine(c.requested, error, elapsed);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(got.size(), c.expectedCount);
    // The bytes returned must be the leading expectedCount bytes of what was waiting, in order.
    EXPECT_EQ(got, Bytes(c.waiting.begin(), c.waiting.begin() + static_cast<std::ptrdiff_t>(c.expectedCount)));
    EXPECT_GE(elapsed, c.minMs);
    EXPECT_LT(elapsed, c.maxMs);
}

// An all-bits interval with zero multiplier and constant returns at once with whatever is waiting,
// even nothing; with an all-bits multiplier too, the read ends on the first byte or else at the
// constant.
constexpr uint32_t kAllBits = 0xFFFFFFFF;

// Worked limits: with multiplier 10 and constant 300, a silent 5-byte read ends at 300 + 10*5 =
// 350 ms. With multiplier 1, a 6-byte read that gets one byte ends at 300 + 6 = 306 ms. An
// interval of 100 ends a read 100 ms after bytes stop, long before its 3000 ms total. An interval
// does not start before the first byte, so an idle read runs to its 400 ms total.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTimingTest,
    ::testing::Values(
        // {interval, read multiplier, read constant, write multiplier, write constant}
        ReadTimingCase{"AllBytesThereReturnsAtOnce", {0, 0, 2000, 0, 0}, {6, 0, 0, 0x30, 0x39, 0x0D}, 6, 6, 0, 1000},
        ReadTimingCase{"SilenceEndsAtConstantPlusMultiplierTimesCount", {0, 10, 300, 0, 0}, {}, 5, 0, 350, 2500},
        ReadTimingCase{"ShortReplyEndsAtTotal", {0, 1, 300, 0, 0}, {0x06}, 6, 1, 306, 2500},
        ReadTimingCase{"GapAfterBytesEndsAtInterval", {100, 1, 3000, 0, 0}, {0x06, 0x0D}, 6, 2, 100, 2000},
        ReadTimingCase{"IntervalStartsOnlyWithTheFirstByte", {50, 0, 400, 0, 0}, {}, 6, 0, 400, 2500},
        ReadTimingCase{"AllBitsIntervalTakesWhatIsThere", {kAllBits, 0, 0, 0, 0}, {1, 2, 3}, 6, 3, 0, 1000},
        ReadTimingCase{"AllBitsIntervalNeverWaits", {kAllBits, 0, 0, 0, 0}, {}, 6, 0, 0, 1000},
        ReadTimingCase{"AllBitsIntervalAndMultiplierEndOnFirstBytes", {kAllBits, kAllBits, 3000, 0, 0}, {9}, 6, 1, 0,
                       1500},
        ReadTimingCase{"AllBitsIntervalAndMultiplierWaitUpToConstant", {kAllBits, kAllBits, 300, 0, 0}, {}, 6, 0, 300,
                       2500}),
    [](const auto& info) { return std::string(info.param.name); });

// The far end sends a reply in two parts; the read waits for the second and
// returns with it, under a total limit and without any limit.
TEST_F(PosixSerialLineTest, ReadReturnsWhenTheLastRequestedByteArrives) {
    // A constant of 0 sets no total limit, so the second pass shows the read still returns as the
    // sixth byte arrives.
    for (const uint32_t constant : {uint32_t{5000}, uint32_t{0}}) {
        SCOPED_TRACE("read total constant " + std::to_string(constant));
        setReadTimeouts(0, 0, constant);
        std::thread farEnd([&] {
            pty.send({0x06, 0x00, 0x00});
            std::this_thread::sleep_for(milliseconds(200));  // the pause is the point of the test
            pty.send({0x30, 0x39, 0x0D});
        });
        int error = -1;
        long long elapsed = 0;
        const Bytes got = readFromLine(6, error, elapsed);
        farEnd.join();
        EXPECT_EQ(error, 0);
        EXPECT_EQ(got, (Bytes{0x06, 0x00, 0x00, 0x30, 0x39, 0x0D}));
        // At least 150 ms shows the read did not return after the first three bytes, with slack
        // below the 200 ms pause.
        EXPECT_GE(elapsed, 150);
        EXPECT_LT(elapsed, 2500);
    }
}

TEST_F(PosixSerialLineTest, PurgeDiscardsUnreadInput) {
    setReadTimeouts(0, 0, 2000);
    pty.send({0x06, 0x0D, 0x15, 0x0D});
    int error = -1;
    long long elapsed = 0;
    // The one-byte read leaves three bytes queued for purge to remove.
    ASSERT_EQ(readFromLine(1, error, elapsed), Bytes{0x06});  // the rest has arrived too
    ASSERT_EQ(line->purge(), 0);

    setReadTimeouts(0, 0, 200);
    // After the purge a 200 ms read finds nothing, and a byte sent later still arrives, so purge
    // does not stop later input.
    EXPECT_EQ(readFromLine(4, error, elapsed), Bytes{});
    pty.send({0x42});
    EXPECT_EQ(readFromLine(1, error, elapsed), Bytes{0x42});
}

TEST_F(PosixSerialLineTest, WriteGivesUpAtItsTotalTimeoutWhenNothingDrains) {
    CommTimeouts t;
    t.writeTotalConstant = 300;
    ASSERT_EQ(line->setTimeouts(t), 0);
    const Bytes big(1 << 20, 0x55);  // far more than a pseudo-terminal buffers
    std::size_t written = 0;
    const auto start = Clock::now();
    // With only a 300 ms write constant, the write gives up once the terminal stops draining,
    // returns ETIMEDOUT and reports in written the part that went out, strictly between none and
    // all.
    EXPECT_EQ(line->write(big.data(), big.size(), written), ETIMEDOUT);
    const auto elapsed = msSince(start);
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, big.size());
    EXPECT_GE(elapsed, 300);
    EXPECT_LT(elapsed, 2500);
}

TEST_F(PosixSerialLineTest, SetRtsOnALineWithoutModemControlReportsTheError) {
    // A pseudo-terminal has no modem lines, so both raising and lowering RTS must return a nonzero
    // error.
    EXPECT_NE(line->setRts(true), 0);
    EXPECT_NE(line->setRts(false), 0);
}

TEST_F(PosixSerialLineTest, BufferSizesAreAcceptedUnlessZero) {
    EXPECT_EQ(line->setBufferSizes(1024, 1024), 0);
    // Either size being zero is EINVAL; nonzero sizes are accepted.
    EXPECT_EQ(line->setBufferSizes(0, 1024), EINVAL);
    EXPECT_EQ(line->setBufferSizes(1024, 0), EINVAL);
}

TEST_F(PosixSerialLineTest, SecondOpenIsRefusedUntilTheFirstCloses) {
    int error = 0;
    // The fixture's line is still open, so this second open must fail with EBUSY until
    // line.reset() closes the first.
    EXPECT_EQ(openPosixSerialLine(pty.slavePath(), error), nullptr);
    EXPECT_EQ(error, EBUSY);
    line.reset();
    auto again = openPosixSerialLine(pty.slavePath(), error);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(error, 0);
}

// The far end goes away: reads and writes report an error at once instead of
// waiting out their timeouts (or spinning on the hangup).
TEST_F(PosixSerialLineTest, VanishedFarEndFailsReadsAndWrites) {
    CommTimeouts t;
    t.readTotalConstant = 5000;
    t.writeTotalConstant = 5000;
    ASSERT_EQ(line->setTimeouts(t), 0);
    // With the master closed the slave side is hung up.
    pty.closeMaster();

    // Two rounds show the hangup is reported again on the next read, not only once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int error = 0;
        long long elapsed = 0;
        // Nothing and EIO well inside 2000 ms, despite the 5000 ms read total.
        EXPECT_EQ(readFromLine(6, error, elapsed), Bytes{});
        EXPECT_EQ(error, EIO);
        EXPECT_LT(elapsed, 2000);
    }

    std::size_t written = 0;
    const uint8_t request[] = {0x52, 0x49, 0x0D};
    const auto start = Clock::now();
    // Only a nonzero error is required from the write, within 2000 ms; its value is not fixed.
    EXPECT_NE(line->write(request, sizeof request, written), 0);
    EXPECT_LT(msSince(start), 2000);
}

// cancel() from another thread ends a read or write that is waiting, and
// every later operation fails at once.
TEST_F(PosixSerialLineTest, CancelWakesABlockedReadOrWrite) {
    CommTimeouts t;
    t.readTotalConstant = 5000;
    t.writeTotalConstant = 5000;
    const Bytes big(1 << 20, 0x55);  // fills the terminal's buffer, so the write waits

    for (const bool blockInWrite : {false, true}) {
        SCOPED_TRACE(blockInWrite ? "write" : "read");
        // A cancelled line stays failed, so each round needs a new one.
        reopen();  // the previous round cancelled the line
        ASSERT_EQ(line->setTimeouts(t), 0);
        std::atomic<int> result{-1};
        const auto start = Clock::now();
        std::thread worker([&] {
            std::size_t count = 0;
            Bytes buffer(6);
            result = blockInWrite ? line->write(big.data(), big.size(), count)
                                  : line->read(buffer.data(), buffer.size(), count);
        });
        // The read has nothing to receive and the 1 MiB write cannot drain, so either would
        // otherwise wait out its 5000 ms.
        std::this_thread::sleep_for(milliseconds(200));  // let the worker get into its wait
        line->cancel();
        worker.join();
        EXPECT_EQ(result.load(), ECANCELED);
        // Far below the 5000 ms timeouts, so the wait was ended by cancel.
        EXPECT_LT(msSince(start), 2500);

        uint8_t byte = 0;
        std::size_t count = 0;
        // After cancel, reads, writes and purges return ECANCELED at once.
        EXPECT_EQ(line->read(&byte, 1, count), ECANCELED);
        EXPECT_EQ(line->write(&byte, 1, count), ECANCELED);
        EXPECT_EQ(line->purge(), ECANCELED);
    }
}

// An observer descriptor on the same terminal shows what the line set.
class LineSettingsTest : public ::testing::Test {
protected:
    // The observer opens first with O_NOCTTY so the test process does not take the terminal as its
    // controlling terminal; the line must still open alongside it.
    void SetUp() override {
        observer = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(observer, 0);
        int error = 0;
        line = openPosixSerialLine(pty.slavePath(), error);
        ASSERT_NE(line, nullptr) << "errno " << error;
    }
    void TearDown() override {
        if (observer >= 0) ::close(observer);
    }
    // Reads the attributes through the observer, so checks see what is set on the device itself.
    termios current() const {
        termios t{};
        EXPECT_EQ(::tcgetattr(observer, &t), 0);
        return t;
    }

    PtyPair pty;
    int observer = -1;
    std::unique_ptr<SerialLine> line;
};

// Raw mode: no canonical input, echo, signal keys or extended processing; no software flow
// control, CR/NL translation or stripping; no output processing or hardware flow control; modem
// status ignored and receiver on. VMIN and VTIME 0 make read() return at once with what is there.
void expectRawWithoutFlowControl(const termios& t) {
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
}

TEST_F(LineSettingsTest, OpenLeavesTheLineRawAt4800EightNoneOne) {
    const termios t = current();
    expectRawWithoutFlowControl(t);
    EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B4800));
    // Masking size, parity and stop-bit flags must leave exactly CS8: eight bits, no parity, one
    // stop bit.
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
}

// A pseudo-terminal has no wire: it keeps the speed and the stop bits but
// always reports 8 data bits without parity, so those are not compared.
TEST_F(LineSettingsTest, AppliesEachSupportedSetting) {
    struct Case {
        LineSettings settings;
        speed_t speed;
        bool twoStopBits;
    };
    // The upper-case 'N' shows applySettings takes parity letters in either case.
    const Case cases[] = {
        {{9600, 'e', 7, 2}, B9600, true},   {{115200, 'o', 8, 1}, B115200, false}, {{1200, 'N', 5, 1}, B1200, false},
        {{57600, 'n', 6, 2}, B57600, true}, {{4800, 'n', 8, 1}, B4800, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describeSettings(c.settings));
        ASSERT_EQ(line->applySettings(c.settings), 0);
        const termios t = current();
        expectRawWithoutFlowControl(t);
        EXPECT_EQ(::cfgetospeed(&t), c.speed);
        EXPECT_EQ(::cfgetispeed(&t), c.speed);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStopBits);
    }
}

TEST_F(LineSettingsTest, RefusesUnsupportedSettingsAndKeepsTheOldOnes) {
    // Refused: speeds 4801, 110 and 0, parity x, data bits 9 and 4, and stop bits 0 and 3.
    const LineSettings refused[] = {
        {4801, 'n', 8, 1}, {110, 'n', 8, 1}, {0, 'n', 8, 1}, {4800, 'x', 8, 1},
        {4800, 'n', 9, 1}, {4800, 'n', 4, 1}, {4800, 'n', 8, 0}, {4800, 'n', 8, 3},
    };
    // Known settings first, 9600 with two stop bits, so each refusal can be checked to leave both
    // in place.
    ASSERT_EQ(line->applySettings({9600, 'n', 8, 2}), 0);
    for (const auto& s : refused) {
        SCOPED_TRACE(describeSettings(s));
        EXPECT_EQ(line->applySettings(s), EINVAL);
        const termios t = current();
        EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B9600));
        EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    }
}

TEST(PosixSerialLineOpen, FailsWithTheSystemsReasonForWhatIsNotATerminal) {
    char file[] = "/tmp/platform-line-XXXXXX";
    // mkstemp makes a real regular file, so only its not being a terminal can fail the open; the
    // file is removed at the end.
    const int fd = ::mkstemp(file);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // A regular file gives ENOTTY, a directory EISDIR, and both a missing path and an empty one
    // ENOENT.
    const struct {
        std::string path;
        int error;
    } cases[] = {{"/nonexistent/ttyX", ENOENT}, {file, ENOTTY}, {"/tmp", EISDIR}, {"", ENOENT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        int error = 0;
        EXPECT_EQ(openPosixSerialLine(c.path, error), nullptr);
        EXPECT_EQ(error, c.error);
    }
    std::remove(file);
}

}  // namespace
}  // namespace platform
