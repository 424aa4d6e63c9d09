/*
 * Tests the COM port table. parseComName turns a COM name into its number, orderMachineDevices
 * sorts the tty devices found, and buildPortTable numbers them around explicit registry entries.
 * Devices are ordered on-board ttyS first, then ttyUSB, then ttyACM, each by the numeric suffix.
 * Names outside these families or without a number are dropped. Explicit entries keep their
 * numbers while machine devices take the lowest free ones in order; operator== and PrintTo let
 * gtest compare and print PortEntry values.
 */
#include "platform/port_table.h"

#include <gtest/gtest.h>

namespace platform {

// Found by argument-dependent lookup, so in the namespace of PortEntry.
bool operator==(const PortEntry& a, const PortEntry& b) {
    // All three fields count, so a machine-scanned entry never equals an explicit one for the same
    // device and number.
    return a.comNumber == b.comNumber && a.devicePath == b.devicePath && a.explicitEntry == b.explicitEntry;
}

// gtest finds this by name to print a PortEntry in a failure message, e.g. COM3=/dev/ttyUSB0
// (explicit).
void PrintTo(const PortEntry& e, std::ostream* out) {
    *out << "COM" << e.comNumber << "=" << e.devicePath << (e.explicitEntry ? " (explicit)" : "");
}

namespace {

TEST(PortTable, ParsesComNames) {
    const struct {
        const char* name;
        std::optional<unsigned> expected;
    } cases[] = {
        {"COM1", 1u},        {"com12", 12u},      {"Com3", 3u},        {"\\\\.\\COM4", 4u}, {"\\\\.\\cOm10", 10u},
        {"7", 7u},           {"COM0", 0u},        {"0", 0u},           {"COM007", 7u},      {"", std::nullopt},
        {"COM", std::nullopt}, {"COM-1", std::nullopt}, {"COM+1", std::nullopt}, {"COM1a", std::nullopt},
        {"COM 1", std::nullopt}, {" COM1", std::nullopt}, {"_COM1", std::nullopt}, {"\\\\.\\7", std::nullopt},
        {"\\\\.\\", std::nullopt}, {"LPT1", std::nullopt}, {"/dev/ttyS0", std::nullopt},
        {"COM99999999999", std::nullopt},
    };
    // Accepted: COM in any case, optionally after the device-namespace prefix, or a bare number,
    // with leading zeros allowed and COM0 parsed as 0. Rejected: signs, spaces, trailing letters,
    // a prefix without COM, and a number too large.
    for (const auto& c : cases) EXPECT_EQ(parseComName(c.name), c.expected) << '"' << c.name << '"';
}

TEST(PortTable, OrdersOnBoardThenUsbSerialThenUsbModemEachByNumber) {
    const std::vector<std::string> found = {"/dev/ttyACM0", "/dev/ttyUSB10", "/dev/ttyS1",   "/dev/ttyUSB2",
                                            "/dev/ttyS10",  "/dev/ttyS0",    "/dev/ttyACM1", "/dev/ttySAC0",
                                            "/dev/tty1",    "/dev/ttyUSB",   "/dev/ttyUSB9"};
    const std::vector<std::string> expected = {"/dev/ttyS0",   "/dev/ttyS1",    "/dev/ttyS10",
                                               "/dev/ttyUSB2", "/dev/ttyUSB9",  "/dev/ttyUSB10",
                                               "/dev/ttyACM0", "/dev/ttyACM1"};
    // Suffixes sort by value, not as text: ttyS10 follows ttyS1 and ttyUSB10 follows ttyUSB9.
    EXPECT_EQ(orderMachineDevices(found), expected);
}

TEST(PortTable, MachineScanFollowsTheNumberingOrder) {
    const auto devices = machineSerialDevices();
    // Whatever devices this machine has, the scan must already be in that order, so sorting it
    // again changes nothing.
    EXPECT_EQ(orderMachineDevices(devices), devices);
}

using Table = std::vector<PortEntry>;

TEST(PortTable, ExplicitEntriesKeepTheirNumbersAndDevicesFillTheGaps) {
    const std::vector<std::string> machine = {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyACM0"};
    const struct {
        const char* name;
        Table explicitEntries;
        Table expected;
    } cases[] = {
        {"machine devices only",
         {},
         {{1, "/dev/ttyS0", false}, {2, "/dev/ttyUSB0", false}, {3, "/dev/ttyUSB1", false}, {4, "/dev/ttyACM0", false}}},
        {"explicit entries are numbered by the registry and not again",
         {{3, "/dev/ttyUSB0", true}, {1, "/dev/special", true}},
         {{1, "/dev/special", true},
          {2, "/dev/ttyS0", false},
          {3, "/dev/ttyUSB0", true},
          {4, "/dev/ttyUSB1", false},
          {5, "/dev/ttyACM0", false}}},
        {"a high explicit number leaves the low ones to the machine",
         {{20, "/dev/ttyACM0", true}},
         {{1, "/dev/ttyS0", false}, {2, "/dev/ttyUSB0", false}, {3, "/dev/ttyUSB1", false}, {20, "/dev/ttyACM0", true}}},
        {"COM0, an empty path and a second entry for a number are ignored",
         {{0, "/dev/ttyS0", true}, {2, "", true}, {2, "/dev/pts/3", true}, {2, "/dev/pts/4", true}},
         {{1, "/dev/ttyS0", false},
          {2, "/dev/pts/3", true},
          {3, "/dev/ttyUSB0", false},
          {4, "/dev/ttyUSB1", false},
          {5, "/dev/ttyACM0", false}}},
        {"the same device spelled differently is one device",
         {{4, "/dev//ttyUSB1", true}},
         {{1, "/dev/ttyS0", false}, {2, "/dev/ttyUSB0", false}, {3, "/dev/ttyACM0", false}, {4, "/dev//ttyUSB1", true}}},
    };
    // In the COM0 case, COM0 and the empty path are dropped and the first non-empty entry for 2
    // wins. In the last case /dev//ttyUSB1 counts as /dev/ttyUSB1, so the machine copy is not
    // numbered again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Trace of the second case: explicit entries hold 1 and 3, so ttyS0 takes 2, ttyUSB0 is
        // skipped since COM3 has it, ttyUSB1 takes 4 and ttyACM0 takes 5.
        EXPECT_EQ(buildPortTable(c.explicitEntries, machine), c.expected);
    }
}

}  // namespace
}  // namespace platform
