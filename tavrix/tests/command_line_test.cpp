/*
 * Tests of tavrix::parseCommandLine, which turns an argument list and an optional default port
 * (the TAVRIX_PORT value, per the messages) into a variant holding either Options or a UsageError.
 * Each test builds a table of cases and loops over it, with SCOPED_TRACE naming the case that
 * failed. Accepted lines are checked by comparing every Options field with an expected value built
 * by make and with. Rejected lines are checked by finding a fragment of the error message, or its
 * leading text, rather than the whole message.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

using tavrix::Command;
using tavrix::FieldWrite;
using tavrix::Options;
using tavrix::UsageError;

namespace {

using Args = std::vector<std::string>;
using Env = std::optional<std::string>;

// One accepted command line: name labels the trace, defaultPort plays the environment value
// (nullopt meaning unset), and expected is compared field by field with what the parser returns.
struct Accepted {
    const char* name;
    Args args;
    Env defaultPort;
    Options expected;
};

// Builds the expected Options, leaving every other field at its default. The port passed in is the
// form the parser should produce, not the form typed: "7" must come back as "COM7". For
// demonstration cases it is empty.
Options make(Command command, std::string port, std::string demo = {}) {
    Options o;
    o.command = command;
    o.port = std::move(port);
    o.demoFile = std::move(demo);
    return o;
}

// Takes the Options by value, lets the lambda change the copy and returns it, so a table entry can
// start from make's defaults and set only the fields its case adds.
template <class F>
Options with(Options o, F change) {
    change(o);
    return o;
}

}  // namespace

// Port names are normalised: "7", "\\.\com12" and "com2" become COM7, COM12 and COM2. A relative
// path is made absolute from the current folder with ".." folded, so "./links/../sensor" gives
// current_path()/"sensor". Fields may be hex with or without 0x, or a name: "Measuring Length"
// gives 0x1A and "serialnumber" gives 0x19. A field named twice in read is kept twice.
TEST(CommandLine, AcceptedCommandLinesGiveTheirOptions) {
    // The "--" case shows that after "--" an argument such as "-5" is a value, not an option.
    // "fields", "--help" and "--version" need no sensor, so their port stays empty, and --help
    // wins over a command given with it.
    const Accepted cases[] = {
        {"com name", {"--port", "COM3", "online"}, {}, make(Command::Online, "COM3")},
        {"bare number", {"--port", "7", "save"}, {}, make(Command::Save, "COM7")},
        {"device namespace name", {"--port", "\\\\.\\com12", "info"}, {}, make(Command::Info, "COM12")},
        {"inline port", {"--port=com2", "magnets"}, {}, make(Command::Magnets, "COM2")},
        {"fields by hex and by name",
         {"--port", "/dev/ttyUSB0", "read", "10", "0x1a", "Measuring Length", "serialnumber", "FF"},
         {},
         with(make(Command::Read, "/dev/ttyUSB0"), [](Options& o) { o.readFields = {0x10, 0x1A, 0x1A, 0x19, 0xFF}; })},
        {"values at both ends of 32 bits",
         {"--port", "COM1", "write", "1E", "-1", "0x0A", "0xFFFFFFFF", "19", "4294967295", "1A", "-2147483648",
          "Offset", "0x7fffffff", "1B", "283000"},
         {},
         with(make(Command::Write, "COM1"),
              [](Options& o) {
                  // Writes stay in argument order and a repeated field is kept: 0x1E is written
                  // first with -1, then as "Offset" with INT32_MAX. 0xFFFFFFFF and 4294967295 both
                  // wrap to -1 as 32-bit patterns, and "-2147483648" is INT32_MIN.
                  o.writes = {{0x1E, -1}, {0x0A, -1}, {0x19, -1}, {0x1A, INT32_MIN}, {0x1E, INT32_MAX}, {0x1B, 283000}};
              })},
        {"options after the command", {"info", "--inches", "-v", "--port", "COM5"}, {},
         with(make(Command::Info, "COM5"), [](Options& o) {
             // Options may follow the command, and -v is the short form of --verbose.
             o.lengthUnit = sensorlink::LengthUnit::Inches;
             o.verbose = true;
         })},
        {"port from the environment", {"info"}, "COM4", make(Command::Info, "COM4")},
        {"--port wins over the environment", {"--port", "/dev/pts/3", "online"}, "COM4",
         make(Command::Online, "/dev/pts/3")},
        {"a relative path, from the current folder", {"--port", "./links/../sensor", "online"}, {},
         make(Command::Online, (std::filesystem::current_path() / "sensor").string())},
        {"a relative path from the environment", {"online"}, "links/sensor",
         make(Command::Online, (std::filesystem::current_path() / "links" / "sensor").string())},
        {"demonstration file with every option",
         {"--demo", "demo.txt", "--log", "log.txt", "--attempts", "1", "--no-online", "--verbose", "read", "49"},
         "COM4",
         with(make(Command::Read, "", "demo.txt"),
              [](Options& o) {
                  // TAVRIX_PORT is set to COM4 here, yet the expected port is empty: --demo takes
                  // the place of a port, and the environment is not consulted.
                  o.logFile = "log.txt";
                  o.attempts = 1;
                  o.bringOnline = false;
                  o.verbose = true;
                  // A bare field number is hex, so "49" is field 0x49, not 49.
                  o.readFields = {0x49};
              })},
        {"negative value after --", {"--port", "COM1", "write", "--", "1E", "-5"}, {},
         with(make(Command::Write, "COM1"), [](Options& o) { o.writes = {{0x1E, -5}}; })},
        {"fields needs no sensor", {"fields"}, {}, make(Command::Fields, "")},
        {"backup to a file", {"--port", "COM2", "backup", "sensor.bak"}, {},
         with(make(Command::Backup, "COM2"), [](Options& o) { o.file = "sensor.bak"; })},
        {"restore into a demonstration file", {"--demo", "demo.txt", "restore", "saved.bak"}, {},
         with(make(Command::Restore, "", "demo.txt"), [](Options& o) { o.file = "saved.bak"; })},
        {"restore keeping the sensor's values of missing fields", {"--port", "COM2", "restore", "cut.bak", "--partial"}, {},
         with(make(Command::Restore, "COM2"), [](Options& o) {
             // --partial is accepted after the file argument as well as before it.
             o.file = "cut.bak";
             o.partial = true;
         })},
        {"firmware without bringing online", {"firmware", "--no-online", "image.hex", "--port", "COM3"}, {},
         with(make(Command::Firmware, "COM3"), [](Options& o) {
             // For firmware, the file, --no-online and --port may come in any order.
             o.file = "image.hex";
             o.bringOnline = false;
         })},
        {"factory parameters shown", {"--port", "COM2", "factory", "show"}, {}, make(Command::Factory, "COM2")},
        {"factory parameters set in inches, in argument order",
         {"--port", "COM2", "factory", "set", "cycle-time", "1F40", "Length", "39.370", "--inches", "vwindow", "10"},
         {},
         with(make(Command::Factory, "COM2"), [](Options& o) {
             // factory set keeps its pairs in argument order, with names as typed ("cycle-time",
             // "Length") and values as unparsed text ("1F40", "39.370"). The leading true marks
             // set rather than show. The VWindow row after the cycle time is accepted, as the
             // duplicates test below relies on.
             o.lengthUnit = sensorlink::LengthUnit::Inches;
             o.factory = {true, {{"cycle-time", "1F40"}, {"Length", "39.370"}, {"vwindow", "10"}}};
         })},
        {"magnets once", {"--port", "COM2", "magnets"}, {}, make(Command::Magnets, "COM2")},
        {"magnets watched at the default pace", {"--port", "COM2", "magnets", "--watch"}, {},
         with(make(Command::Magnets, "COM2"), [](Options& o) { o.watch = true; })},
        {"magnets watched in inches every 50 ms", {"--port", "COM2", "--interval=50", "magnets", "--watch", "--inches"}, {},
         with(make(Command::Magnets, "COM2"), [](Options& o) {
             // The inline "--interval=50" gives the lower end of the range the rejected cases
             // bound at 50 to 3600000.
             o.watch = true;
             o.lengthUnit = sensorlink::LengthUnit::Inches;
             o.intervalMs = 50;
         })},
        {"restore verified", {"--port", "COM2", "restore", "--verify", "in.bak", "--partial"}, {},
         with(make(Command::Restore, "COM2"), [](Options& o) {
             o.file = "in.bak";
             // The chained assignment sets both partial and verify, matching "--verify" and
             // "--partial" given on either side of the file.
             o.partial = o.verify = true;
         })},
        {"factory reset asked on the terminal", {"--port", "COM2", "factory-reset"}, {}, make(Command::FactoryReset, "COM2")},
        {"factory reset answered beforehand", {"factory-reset", "--yes", "--port", "COM2"}, {},
         with(make(Command::FactoryReset, "COM2"), [](Options& o) { o.yes = true; })},
        {"factory store with its code as typed", {"--port", "COM2", "factory-store", "--code", " quietLake", "--yes"}, {},
         with(make(Command::FactoryStore, "COM2"), [](Options& o) {
             // The access code is kept exactly as typed, leading space included.
             o.accessCode = " quietLake";
             o.yes = true;
         })},
        {"dac 1 to its maximum", {"--port", "COM2", "dac", "1", "max"}, {},
         with(make(Command::Dac, "COM2"), [](Options& o) { o.dac = {1, tavrix::DacOptions::Action::Maximum, "", "", ""}; })},
        {"dac 2 to its minimum, --yes asks nothing more", {"--port", "COM2", "dac", "2", "min", "--yes"}, {},
         with(make(Command::Dac, "COM2"), [](Options& o) {
             // The DacOptions aggregate runs: DAC number, action, then the type, at-min and at-max
             // texts. min, max and manual-setup leave all three texts empty.
             o.dac = {2, tavrix::DacOptions::Action::Minimum, "", "", ""};
             o.yes = true;
         })},
        {"dac 2 manual setup", {"--port", "COM2", "dac", "2", "manual-setup"}, {},
         with(make(Command::Dac, "COM2"), [](Options& o) { o.dac = {2, tavrix::DacOptions::Action::ManualSetup, "", "", ""}; })},
        {"dac 2 manual setup without the read-back", {"--port", "COM2", "dac", "2", "manual-setup", "--no-verify"}, {},
         with(make(Command::Dac, "COM2"), [](Options& o) {
             o.dac = {2, tavrix::DacOptions::Action::ManualSetup, "", "", ""};
             // --no-verify clears readBack. It is a separate setting from verify, which belongs to
             // restore.
             o.readBack = false;
         })},
        {"factory set with its question answered beforehand", {"--port", "COM2", "factory", "set", "gradient", "5", "--yes"},
         {},
         with(make(Command::Factory, "COM2"), [](Options& o) {
             // A single pair, with --yes set in Options::yes rather than inside the factory
             // settings.
             o.factory = {true, {{"gradient", "5"}}};
             o.yes = true;
         })},
        {"factory set without the read-back", {"--no-verify", "--port", "COM2", "factory", "set", "offset", "1"}, {},
         with(make(Command::Factory, "COM2"), [](Options& o) {
             o.factory = {true, {{"offset", "1"}}};
             o.readBack = false;
         })},
        {"dac 1 set with negative points", {"--port", "COM2", "dac", "1", "set", "--type", "bipolar", "--at-min", "-10.02",
                                            "--at-max=9.98"}, {},
         with(make(Command::Dac, "COM2"), [](Options& o) { o.dac = {1, tavrix::DacOptions::Action::Set, "bipolar", "-10.02", "9.98"}; })},
        {"dac 2 set inactive", {"--port", "COM2", "dac", "2", "set", "--type=inactive", "--at-min", "0", "--at-max", "+1e1"}, {},
         with(make(Command::Dac, "COM2"), [](Options& o) { o.dac = {2, tavrix::DacOptions::Action::Set, "inactive", "0", "+1e1"}; })},
        {"help wins", {"--help", "read"}, {}, make(Command::Help, "")},
        {"version", {"--version"}, {}, make(Command::Version, "")},
    };
    // Each field gets its own EXPECT, so a mismatch names the field. The ASSERT leaves the whole
    // test body at the first case that fails to parse, so later cases go unchecked until it
    // passes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = tavrix::parseCommandLine(c.args, c.defaultPort);
        const auto* options = std::get_if<Options>(&result);
        // The streamed message is evaluated only when the assertion fails, and then the variant
        // holds a UsageError, so std::get does not throw.
        ASSERT_NE(options, nullptr) << std::get<UsageError>(result).message;
        EXPECT_EQ(options->command, c.expected.command);
        EXPECT_EQ(options->port, c.expected.port);
        EXPECT_EQ(options->demoFile, c.expected.demoFile);
        EXPECT_EQ(options->logFile, c.expected.logFile);
        EXPECT_EQ(options->attempts, c.expected.attempts);
        EXPECT_EQ(options->bringOnline, c.expected.bringOnline);
        EXPECT_EQ(options->verbose, c.expected.verbose);
        EXPECT_EQ(options->lengthUnit, c.expected.lengthUnit);
        EXPECT_EQ(options->partial, c.expected.partial);
        EXPECT_EQ(options->readFields, c.expected.readFields);
        EXPECT_EQ(options->writes, c.expected.writes);
        EXPECT_EQ(options->file, c.expected.file);
        EXPECT_EQ(options->factory, c.expected.factory);
        EXPECT_EQ(options->watch, c.expected.watch);
        EXPECT_EQ(options->intervalMs, c.expected.intervalMs);
        EXPECT_EQ(options->verify, c.expected.verify);
        EXPECT_EQ(options->readBack, c.expected.readBack);
        EXPECT_EQ(options->yes, c.expected.yes);
        EXPECT_EQ(options->accessCode, c.expected.accessCode);
        EXPECT_EQ(options->dac, c.expected.dac);
    }
}

// Each messagePart need only appear somewhere in the message. Some cases pin a distinctive
// fragment, others nearly the whole text. Among the rules shown: "+5" is refused as a write value,
// an empty TAVRIX_PORT counts as unset, and a bare "ttyUSB0" or "USB0" is not a port. "100" is
// refused as a field, and a value one past either 32-bit end is refused.
TEST(CommandLine, RejectedCommandLinesSayWhatWasWrong) {
    const struct {
        Args args;
        Env defaultPort;
        const char* messagePart;
    } cases[] = {
        {{"--port", "COM1"}, {}, "no command given"},
        {{"--port", "COM1", "reboot"}, {}, "unknown command 'reboot'"},
        {{"--port", "COM1", "read"}, {}, "read needs at least one FIELD"},
        {{"--port", "COM1", "read", "1A", "1G"}, {}, "unknown field '1G'"},
        {{"--port", "COM1", "read", "100"}, {}, "unknown field '100'"},
        {{"--port", "COM1", "read", "Measuring Lengths"}, {}, "unknown field 'Measuring Lengths'"},
        {{"--port", "COM1", "write", "1A"}, {}, "FIELD VALUE pairs"},
        {{"--port", "COM1", "write", "1A", "1", "1B"}, {}, "FIELD VALUE pairs"},
        {{"--port", "COM1", "write", "XY", "1"}, {}, "unknown field 'XY'"},
        {{"--port", "COM1", "write", "1A", "4294967296"}, {}, "'4294967296' for field 0x1A (Measuring Length) is not a 32-bit number"},
        {{"--port", "COM1", "write", "1A", "-2147483649"}, {}, "'-2147483649'"},
        {{"--port", "COM1", "write", "1A", "0x100000000"}, {}, "'0x100000000'"},
        {{"--port", "COM1", "write", "1A", "12abc"}, {}, "'12abc'"},
        {{"--port", "COM1", "write", "1A", "0x"}, {}, "'0x'"},
        {{"--port", "COM1", "write", "1A", "+5"}, {}, "'+5'"},
        {{"--port", "COM1", "save", "now"}, {}, "save takes no arguments"},
        {{"--port", "COM1", "backup"}, {}, "backup needs one FILE (the backup file to write)"},
        {{"--port", "COM1", "restore", "a.bak", "b.bak"}, {}, "restore needs one FILE (the backup file to read), got 2"},
        {{"--port", "COM1", "firmware", ""}, {}, "firmware needs one FILE"},
        {{"--demo", "demo.txt", "firmware", "image.hex"}, {}, "firmware needs a sensor"},
        {{"backup", "sensor.bak"}, {}, "no sensor given"},
        {{"online"}, {}, "no sensor given"},
        {{"online"}, "", "no sensor given"},
        {{"online"}, "ttyUSB0", "TAVRIX_PORT value 'ttyUSB0' is not a port"},
        {{"--port", "USB0", "online"}, {}, "port 'USB0' is not a port"},
        {{"--port", "COM0", "online"}, {}, "names no port"},
        {{"--port", "COM1", "--demo", "d.txt", "online"}, {}, "either --port or --demo"},
        {{"--port", "COM1", "--attempts", "0", "online"}, {}, "--attempts needs a whole number"},
        {{"--port", "COM1", "--attempts", "three", "online"}, {}, "not 'three'"},
        {{"--port", "COM1", "--no-online", "online"}, {}, "--no-online cannot go with the online command"},
        {{"--port", "COM1", "--inches", "read", "1A"}, {}, "--inches applies only to the info, factory and output commands and to magnets --watch"},
        {{"--port", "COM1", "factory"}, {}, "factory needs 'show' or 'set NAME VALUE...'"},
        {{"--port", "COM1", "factory", "list"}, {}, "factory needs 'show' or 'set NAME VALUE...', not 'list'"},
        {{"--port", "COM1", "factory", "show", "all"}, {}, "factory show takes no arguments (got 'all')"},
        {{"--port", "COM1", "factory", "set", "length"}, {}, "factory set needs NAME VALUE pairs"},
        {{"--port", "COM1", "factory", "set", "colour", "1"}, {}, "unknown factory parameter 'colour': one of Serial Number, Length, Cycle Time"},
        {{"--port", "COM1", "factory", "set", "length", "-1"}, {}, "Length needs a number in mm (not negative)"},
        {{"--port", "COM1", "factory", "set", "--inches", "offset", "x"}, {}, "Offset needs a number in in"},
        {{"--port", "COM1", "factory", "set", "filter", "3"}, {}, "Filter is 0, 2, 4 or 8, not '3'"},
        {{"--port", "COM1", "--partial", "backup", "sensor.bak"}, {}, "--partial applies only to the restore command"},
        {{"--port", "COM1", "--inches", "magnets"}, {}, "--inches applies only to the info, factory and output commands and to magnets --watch"},
        {{"--port", "COM1", "--watch", "info"}, {}, "--watch applies only to the magnets command"},
        {{"--port", "COM1", "--interval", "500", "magnets"}, {}, "--interval applies only to magnets --watch"},
        {{"--port", "COM1", "--interval", "49", "magnets", "--watch"}, {}, "from 50 to 3600000, not '49'"},
        {{"--port", "COM1", "--interval", "3600001", "magnets", "--watch"}, {}, "not '3600001'"},
        {{"--port", "COM1", "--interval", "1s", "magnets", "--watch"}, {}, "not '1s'"},
        {{"--port", "COM1", "magnets", "--watch", "--interval"}, {}, "--interval needs a value"},
        {{"--port", "COM1", "magnets", "--watch=yes"}, {}, "--watch takes no value"},
        {{"--port", "COM1", "restore", "--partial=yes", "cut.bak"}, {}, "--partial takes no value"},
        {{"--port", "COM1", "--verify", "backup", "a.bak"}, {}, "--verify applies only to the restore command"},
        {{"--port", "COM1", "--no-verify", "restore", "a.bak"}, {},
         "--no-verify applies only to output N set, factory set, dac N set and dac N manual-setup"},
        {{"--port", "COM1", "output", "1", "show", "--no-verify"}, {}, "--no-verify applies only to output N set"},
        {{"--port", "COM1", "dac", "1", "max", "--no-verify"}, {}, "--no-verify applies only to output N set"},
        {{"--port", "COM1", "factory", "show", "--no-verify=1"}, {}, "--no-verify takes no value"},
        {{"--port", "COM1", "factory-reset", "now"}, {}, "factory-reset takes no arguments (got 'now')"},
        {{"--port", "COM1", "factory-reset", "--code", "QUIETLAKE"}, {}, "--code applies only to the factory-store command"},
        {{"--port", "COM1", "factory-store", "--yes"}, {}, "factory-store needs --code CODE"},
        {{"--port", "COM1", "factory-store", "--code"}, {}, "--code needs a value"},
        {{"--port", "COM1", "save", "--yes"}, {},
         "--yes applies only to output N set, factory set, factory-reset, factory-store and dac"},
        {{"--port", "COM1", "factory", "show", "--yes"}, {}, "--yes applies only to output N set, factory set,"},
        {{"--port", "COM1", "dac"}, {}, "dac needs the DAC number and an action: dac 1 min"},
        {{"--port", "COM1", "dac", "1"}, {}, "dac needs the DAC number and an action"},
        {{"--port", "COM1", "dac", "3", "max"}, {}, "DAC '3' does not exist: give 1 or 2"},
        {{"--port", "COM1", "dac", "1", "maximum"}, {}, "unknown dac action 'maximum': give min, max, manual-setup or set"},
        {{"--port", "COM1", "dac", "1", "max", "--type", "current"}, {}, "--type applies only to dac N set"},
        {{"--port", "COM1", "dac", "2", "manual-setup", "--at-min", "0"}, {}, "--at-min applies only to dac N set"},
        {{"--port", "COM1", "info", "--at-max", "0"}, {}, "--at-max applies only to dac N set"},
        {{"--port", "COM1", "dac", "1", "set", "--type", "current", "--at-min", "4"}, {},
         "dac 1 set needs --type, --at-min and --at-max; missing: --at-max"},
        {{"--port", "COM1", "dac", "2", "set"}, {}, "missing: --type, --at-min, --at-max"},
        {{"--port", "COM1", "dac", "1", "set", "--type", "unipolar", "--at-min", "0", "--at-max", "10"}, {},
         "--type 'unipolar' is not one of current, voltage, bipolar, inactive"},
        {{"--port", "COM1", "dac", "1", "set", "--type", "inactive", "--at-min", "0", "--at-max", "10"}, {},
         "DAC 1 cannot be inactive"},
        {{"--port", "COM1", "dac", "1", "set", "--type", "current", "--at-min", "4mA", "--at-max", "20"}, {},
         "--at-min '4mA' is not a decimal number"},
        {{"--port", "COM1", "dac", "1", "set", "--type", "current", "--at-min", "4", "--at-max", "2O"}, {},
         "--at-max '2O' is not a decimal number"},
        {{"--port"}, {}, "--port needs a value"},
        {{"--port=", "online"}, {}, "--port needs a value"},
        {{"--verbose=yes", "--port", "COM1", "online"}, {}, "--verbose takes no value"},
        {{"--bogus", "online"}, {}, "unknown option '--bogus'"},
        {{"-x", "online"}, {}, "unknown option '-x'"},
    };
    // These cases have no name, so the arguments are joined, each followed by a space, to label
    // the trace.
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const auto result = tavrix::parseCommandLine(c.args, c.defaultPort);
        const auto* error = std::get_if<UsageError>(&result);
        ASSERT_NE(error, nullptr);
        // find() is compared with npos, so the fragment may sit anywhere in the message, and the
        // full message is printed on failure.
        EXPECT_NE(error->message.find(c.messagePart), std::string::npos) << error->message;
    }
}

// output N set takes every view entry as text keyed by its option name, "--" included.
// "--magnet=2" is stored under "--magnet" just as the separate form would be. Signed and exponent
// forms such as "-50", "+4" and "1e3" are accepted here. --yes lands in output.yes, not in
// Options::yes.
TEST(CommandLine, OutputShowAndSetTakeTheViewsEntries) {
    const Args set = {"--port", "COM1", "output", "2", "set", "--function", "velocity-no-direction", "--magnet=2",
                      "--null", "-50", "--span", "1e3", "--out-null", "+4", "--out-span", "20", "--err-low", "3.5",
                      "--err-high", "20.5", "--err-other", "0", "--yes", "--inches"};
    const auto result = tavrix::parseCommandLine(set, {});
    const auto* o = std::get_if<Options>(&result);
    ASSERT_NE(o, nullptr) << std::get<UsageError>(result).message;
    EXPECT_EQ(o->command, Command::Output);
    EXPECT_EQ(o->output.output, 2);
    EXPECT_TRUE(o->output.set);
    EXPECT_TRUE(o->output.yes);
    EXPECT_EQ(o->lengthUnit, sensorlink::LengthUnit::Inches);
    const std::map<std::string, std::string> values = {
        {"--function", "velocity-no-direction"}, {"--magnet", "2"}, {"--null", "-50"}, {"--span", "1e3"},
        {"--out-null", "+4"}, {"--out-span", "20"}, {"--err-low", "3.5"}, {"--err-high", "20.5"}, {"--err-other", "0"}};
    EXPECT_EQ(o->output.values, values);

    // Options after "show" are still parsed. A show leaves set false.
    const auto show = tavrix::parseCommandLine({"output", "1", "show", "--port", "COM1"}, {});
    ASSERT_TRUE(std::holds_alternative<Options>(show));
    EXPECT_EQ(std::get<Options>(show).output.output, 1);
    EXPECT_FALSE(std::get<Options>(show).output.set);

    // Every entry is required, and each must be what the view's control can hold.
    const auto setWith = [&set](const std::string& option, std::optional<std::string> value) {
        // Rebuilds the full set line with one option replaced or removed. It handles both "--opt
        // value" and "--opt=value". For example, setWith("--magnet", "3") turns "--magnet=2" into
        // "--magnet=3", and setWith("--span", nullopt) drops both "--span" and "1e3".
        Args args;
        for (std::size_t i = 0; i < set.size(); ++i) {
            if (set[i] == option) {
                if (value) args.insert(args.end(), {option, *value});
                // Skips the option's value argument, which was either written again with the new
                // value or dropped with its option.
                ++i;
            } else if (set[i].starts_with(option + "=")) {
                // The inline form stays inline. With nullopt, nothing is pushed and the entry
                // disappears.
                if (value) args.push_back(option + "=" + *value);
            } else {
                args.push_back(set[i]);
            }
        }
        return args;
    };
    // A missing entry names what is missing. "4,5" and "inf" are refused as decimals. An
    // out-of-range magnet or output number is refused, and view entries outside output N set are
    // refused.
    const struct {
        Args args;
        const char* messagePart;
    } refused[] = {
        {setWith("--span", std::nullopt), "needs every entry of the view; missing: --span"},
        {setWith("--magnet", std::nullopt), "missing: --magnet"},
        {setWith("--function", "speed"), "--function 'speed' is not one of inactive, position, velocity, velocity-no-direction"},
        {setWith("--magnet", "3"), "--magnet '3' is not a magnet: give 1 or 2"},
        {setWith("--err-low", "4,5"), "--err-low '4,5' is not a decimal number"},
        {setWith("--out-span", "inf"), "--out-span 'inf' is not a decimal number"},
        {{"--port", "COM1", "output", "3", "show"}, "output '3' does not exist: give 1 or 2"},
        {{"--port", "COM1", "output", "1"}, "output needs the output number and show or set"},
        {{"--port", "COM1", "output", "1", "reset"}, "unknown output action 'reset'"},
        {{"--port", "COM1", "output", "1", "show", "--null", "5"}, "--null applies only to output N set"},
        {{"--port", "COM1", "output", "1", "show", "--yes"}, "--yes applies only to output N set"},
        {{"--port", "COM1", "info", "--span", "5"}, "--span applies only to output N set"},
        {{"--port", "COM1", "output", "1", "set", "--null"}, "--null needs a value"},
    };
    // As above, the joined arguments label the trace, and the fragment may appear anywhere in the
    // message.
    for (const auto& c : refused) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const auto r = tavrix::parseCommandLine(c.args, {});
        const auto* error = std::get_if<UsageError>(&r);
        ASSERT_NE(error, nullptr);
        EXPECT_NE(error->message.find(c.messagePart), std::string::npos) << error->message;
    }
}

// Here the message must start with the expected text. A repeated option echoes both values in the
// order given, and even two equal values ("3" and "3") are refused. --code is the one that echoes
// neither value. Factory parameters are matched by parameter, not spelling: "Serial Number" and
// "serialnumber" clash, and the message gives the parameter's own name and both spellings.
TEST(CommandLine, AnOptionOrParameterGivenTwiceIsRefusedNamingIt) {
    // A complete output set line without a port. The "output entry" case puts the port in front
    // and adds a second --span at the end.
    const Args outputSet = {"output", "1", "set", "--function", "position", "--magnet", "1", "--null", "0",
                            "--span", "500", "--out-null", "0", "--out-span", "10", "--err-low", "0",
                            "--err-high", "10", "--err-other", "5"};
    const struct {
        const char* name;
        Args args;
        const char* message;
    } cases[] = {
        {"port", {"--port", "COM1", "--port", "COM2", "online"}, "--port is given twice ('COM1' and 'COM2'): give it once"},
        {"port inline and apart", {"--port=COM1", "info", "--port", "/dev/ttyUSB0"},
         "--port is given twice ('COM1' and '/dev/ttyUSB0'): give it once"},
        {"access code, not repeated", {"--port", "COM1", "factory-store", "--code", "wrong", "--code", "QUIETLAKE", "--yes"},
         "--code is given twice: give it once"},
        {"demonstration file", {"--demo", "a.txt", "--demo", "b.txt", "info"}, "--demo is given twice ('a.txt' and 'b.txt')"},
        {"log", {"--port", "COM1", "--log", "a.log", "--log=b.log", "info"}, "--log is given twice ('a.log' and 'b.log')"},
        {"attempts", {"--port", "COM1", "--attempts", "3", "--attempts", "3", "online"}, "--attempts is given twice ('3' and '3')"},
        {"interval", {"--port", "COM1", "magnets", "--watch", "--interval", "100", "--interval", "200"},
         "--interval is given twice ('100' and '200')"},
        {"dac type", {"--port", "COM1", "dac", "1", "set", "--type", "current", "--type", "voltage", "--at-min", "0",
                      "--at-max", "10"},
         "--type is given twice ('current' and 'voltage')"},
        {"dac point", {"--port", "COM1", "dac", "1", "set", "--type", "current", "--at-min", "4", "--at-max", "20",
                       "--at-min", "3.9"},
         "--at-min is given twice ('4' and '3.9')"},
        {"output entry", [&] { Args a = outputSet; a.insert(a.begin(), {"--port", "COM1"}); a.insert(a.end(), {"--span", "600"}); return a; }(),
         "--span is given twice ('500' and '600'): give it once"},
        {"factory parameter", {"--port", "COM1", "factory", "set", "length", "100", "length", "200"},
         "factory set names Length twice ('length' and 'length'): give each parameter once"},
        {"factory parameter by two spellings", {"--port", "COM1", "factory", "set", "Serial Number", "1", "cycle-time", "1F40",
                                                "serialnumber", "2"},
         "factory set names Serial Number twice ('Serial Number' and 'serialnumber')"},
    };
    // starts_with, not find, so the whole leading text of the message is pinned.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = tavrix::parseCommandLine(c.args, {});
        const auto* error = std::get_if<UsageError>(&result);
        ASSERT_NE(error, nullptr);
        EXPECT_TRUE(error->message.starts_with(c.message)) << error->message;
    }
    // Flags carry no value that could contradict itself; a VWindow after a
    // cycle time is a row of its own, which the cycle time's VWindow yields to.
    for (const Args& accepted : {Args{"--port", "COM1", "-v", "--verbose", "info"},
                                 Args{"--port", "COM1", "factory", "set", "cycle-time", "1F40", "vwindow", "3"}}) {
        // Each line must parse. On failure, std::get is evaluated only then, and prints the
        // UsageError.
        const auto result = tavrix::parseCommandLine(accepted, {});
        EXPECT_TRUE(std::holds_alternative<Options>(result)) << std::get<UsageError>(result).message;
    }
}

// An argument echoed in a message is cut to sixty characters and followed by "...". Exactly sixty
// is echoed whole with no "...". Every message is also checked to hold no "TAIL", the four
// characters past the cut.
TEST(CommandLine, AnArgumentRepeatedInAMessageIsCutToSixtyCharacters) {
    const std::string sixty(60, 'x');
    // Sixty-four characters, so a cut at sixty drops "TAIL".
    const std::string longer = sixty + "TAIL";
    // Sixty characters of two bytes each stay whole.
    std::string accented;
    // Sixty-one two-byte characters, 122 bytes. The expected 120 bytes are sixty whole characters,
    // so the cut counts characters. A cut at sixty bytes would keep only thirty.
    for (int i = 0; i < 61; ++i) accented += "\xC3\xA9";
    const struct {
        const char* name;
        Args args;
        std::string message;
    } cases[] = {
        {"exactly sixty", {"--port", "COM1", sixty}, "unknown command '" + sixty + "' (try 'tavrix --help')"},
        {"a command", {"--port", "COM1", longer}, "unknown command '" + sixty + "'... (try 'tavrix --help')"},
        {"a field", {"--port", "COM1", "read", longer}, "unknown field '" + sixty + "'...: give"},
        {"a value", {"--port", "COM1", "write", "1A", longer}, "value '" + sixty + "'... for field 0x1A"},
        {"a port", {"--port", longer, "info"}, "port '" + sixty + "'... is not a port"},
        {"an option", {"--" + longer, "info"}, "unknown option '--" + longer.substr(0, 58) + "'..."},
        {"an option given twice", {"--port", "COM1", "--log", longer, "--log", "b", "info"},
         "--log is given twice ('" + sixty + "'... and 'b')"},
        {"a factory entry", {"--port", "COM1", "factory", "set", "filter", longer}, "not '" + sixty + "'..."},
        {"a dac entry", {"--port", "COM1", "dac", "1", "set", "--type", longer, "--at-min", "0", "--at-max", "1"},
         "--type '" + sixty + "'... is not one of"},
        {"characters, not bytes", {"--port", "COM1", accented}, "unknown command '" + accented.substr(0, 120) + "'..."},
    };
    // For the option case, the expected text is "--" plus 58 characters of longer: the dashes
    // count toward the sixty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = tavrix::parseCommandLine(c.args, {});
        const auto* error = std::get_if<UsageError>(&result);
        ASSERT_NE(error, nullptr);
        EXPECT_NE(error->message.find(c.message), std::string::npos) << error->message;
        // The "characters, not bytes" case holds no "TAIL" at all, so for it only the find above
        // tests the cut.
        EXPECT_EQ(error->message.find("TAIL"), std::string::npos) << error->message;
    }
}
