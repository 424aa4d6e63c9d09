// The command line of tavrix-sensor-sim.
#include <gtest/gtest.h>

#include "simulator/sim_options.h"

namespace simulator {
namespace {

using Args = std::vector<std::string>;

// Uses both the "--name value" and the "--name=value" forms. Field lists take comma-separated hex,
// with or without 0x and in either case: "1A,0x1b" gives {0x1A, 0x1B}, and "1a" gives 0x1A. Magnet
// values are scaled by 1000, so 12.5 gives 12500 and -3 gives -3000. A bootloader quiet time of 0
// is accepted. --silent is not given, so faults.silent stays false.
TEST(SimOptions, FullCommandLine) {
    const auto r = parseSimOptions({"--fields", "demo.txt", "--refuse", "1A,0x1b", "--malformed=44", "--short",
                                    "49", "--silent-fields", "0x4A", "--delay", "300", "--delay-fields", "1a",
                                    "--gone-after", "5", "--keep", "05,0x1e", "--line-timing", "--link", "/tmp/sensor", "--magnet1",
                                    "12.5", "--magnet2=-3", "-v", "--bootloader-quiet", "0", "--image-out=image.bin",
                                    "--control=/tmp/sensor.control", "--ready-fd", "7"});
    ASSERT_EQ(r.error, "");
    const auto& o = r.options;
    EXPECT_EQ(o.fieldsFile, "demo.txt");
    EXPECT_EQ(o.faults.refusedFields, (std::set<uint8_t>{0x1A, 0x1B}));
    EXPECT_EQ(o.faults.malformedFields, (std::set<uint8_t>{0x44}));
    EXPECT_EQ(o.faults.shortFields, (std::set<uint8_t>{0x49}));
    EXPECT_EQ(o.faults.silentFields, (std::set<uint8_t>{0x4A}));
    EXPECT_EQ(o.faults.keptFields, (std::set<uint8_t>{0x05, 0x1E}));
    EXPECT_EQ(o.faults.replyDelayMs, 300);
    EXPECT_EQ(o.faults.delayedFields, (std::set<uint8_t>{0x1A}));
    EXPECT_EQ(o.goneAfterRequests, 5);
    EXPECT_TRUE(o.lineTiming);
    EXPECT_EQ(o.linkPath, "/tmp/sensor");
    EXPECT_EQ(o.magnet1Um, 12500);
    EXPECT_EQ(o.magnet2Um, -3000);
    EXPECT_TRUE(o.verbose);
    EXPECT_EQ(o.bootloaderQuietMs, 0);
    EXPECT_EQ(o.imageOutPath, "image.bin");
    EXPECT_EQ(o.controlPath, "/tmp/sensor.control");
    EXPECT_EQ(o.readyFd, 7);
    EXPECT_FALSE(o.faults.silent);
}

// Defaults: no end after a count of requests, no magnet position, 2000 for the bootloader quiet
// time, no image file and no ready descriptor.
TEST(SimOptions, NoArgumentsServeAPlainSensor) {
    const auto r = parseSimOptions({});
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.options.goneAfterRequests, 0);
    EXPECT_FALSE(r.options.magnet1Um.has_value());
    EXPECT_EQ(r.options.bootloaderQuietMs, 2000);
    EXPECT_EQ(r.options.imageOutPath, "");
    EXPECT_FALSE(r.options.readyFd.has_value());
}

// named is searched for as a substring of the error. A case can therefore require just the option
// name, or a longer part of the message.
struct BadCase {
    const char* name;
    Args args;
    const char* named;  // what the message must name
};

class BadSimOptions : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadSimOptions, AreRefusedNamingTheOption) {
    const auto r = parseSimOptions(GetParam().args);
    EXPECT_NE(r.error.find(GetParam().named), std::string::npos) << r.error;
}

// Each value is checked on its own. Delays must be non-negative numbers, and --gone-after at least
// 1. Field numbers must be one-byte hex with no empty list entries. Magnets must be plain numbers
// within range. --bootloader-quiet allows at most 600000, so 600001 is refused. --ready-fd refuses
// 1, negatives and words. Flags take no value, -q and -v exclude each other, --delay-fields needs
// --delay, and file options refuse an empty name.
INSTANTIATE_TEST_SUITE_P(
    Refused, BadSimOptions,
    ::testing::Values(BadCase{"UnknownOption", {"--frobnicate"}, "--frobnicate"},
                      BadCase{"StrayArgument", {"stray"}, "stray"},
                      BadCase{"MissingValue", {"--delay"}, "--delay"},
                      BadCase{"DelayNotANumber", {"--delay", "soon"}, "--delay"},
                      BadCase{"NegativeDelay", {"--delay", "-5"}, "--delay"},
                      BadCase{"GoneAfterZero", {"--gone-after", "0"}, "--gone-after"},
                      BadCase{"EmptyFieldInList", {"--refuse", "1A,,1B"}, "--refuse"},
                      BadCase{"FieldAbove0xFF", {"--short", "100"}, "--short"},
                      BadCase{"FieldNotHex", {"--malformed", "0xZZ"}, "--malformed"},
                      BadCase{"KeptFieldNotHex", {"--keep", "1A,G"}, "--keep"},
                      BadCase{"MagnetWithUnit", {"--magnet1", "12mm"}, "--magnet1"},
                      BadCase{"MagnetOutOfRange", {"--magnet2", "1e12"}, "--magnet2"},
                      BadCase{"FlagWithValue", {"--silent=yes"}, "--silent"},
                      BadCase{"DelayFieldsWithoutDelay", {"--delay-fields", "1A"}, "--delay"},
                      BadCase{"QuietAndVerbose", {"-q", "-v"}, "--quiet"},
                      BadCase{"EmptyFieldsFile", {"--fields="}, "--fields"},
                      BadCase{"QuietLimitNotANumber", {"--bootloader-quiet", "2s"}, "--bootloader-quiet"},
                      BadCase{"QuietLimitTooLong", {"--bootloader-quiet", "600001"}, "--bootloader-quiet"},
                      BadCase{"EmptyImageFile", {"--image-out="}, "--image-out"},
                      BadCase{"ReadyFdIsStandardOutput", {"--ready-fd", "1"}, "--ready-fd: '1' is not a descriptor"},
                      BadCase{"ReadyFdNotANumber", {"--ready-fd=three"}, "--ready-fd: 'three'"},
                      BadCase{"ReadyFdNegative", {"--ready-fd", "-3"}, "--ready-fd: '-3'"},
                      BadCase{"ReadyFdMissing", {"--ready-fd"}, "--ready-fd needs a value"}),
    [](const auto& info) { return std::string(info.param.name); });

// Hex with an optional 0x prefix, in either case. The prefix alone, a bare x, or anything above
// 0xFF gives nullopt.
TEST(SimOptions, FieldNumbers) {
    EXPECT_EQ(parseFieldNumber("1A"), 0x1A);
    EXPECT_EQ(parseFieldNumber("0x4a"), 0x4A);
    EXPECT_EQ(parseFieldNumber("FF"), 0xFF);
    EXPECT_EQ(parseFieldNumber("0x"), std::nullopt);
    EXPECT_EQ(parseFieldNumber("x1"), std::nullopt);
    EXPECT_EQ(parseFieldNumber("0x100"), std::nullopt);
}

}  // namespace
}  // namespace simulator
