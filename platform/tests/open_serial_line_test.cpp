// Opening a line by port name: in-process ports, registry entries, device paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "platform/port_table.h"
#include "platform/serial_line.h"
#include "pty_pair.h"
#include "temp_registry.h"

namespace platform {
namespace {

using testing::PtyPair;
using testing::TempRegistry;

// COM numbers far above anything a test machine numbers on its own.
constexpr unsigned kExplicitCom = 240;
// Registered only by the in-process tests; the fixture's destructor unregisters it so one test
// cannot leave it behind for the next.
constexpr unsigned kInProcessCom = 241;
// Neither registered nor in the registry, so it must resolve to nothing.
constexpr unsigned kUnusedCom = 242;

class OpenSerialLineTest : public ::testing::Test {
protected:
    // The temporary registry's SERIALCOMM key maps COM240 to the pseudo-terminal's slave side, so
    // COM240 becomes an explicit port table entry.
    OpenSerialLineTest()
        : registry("[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\n"
                   "COM" + std::to_string(kExplicitCom) + "=" + pty.slavePath() + "\n") {}
    // Only kInProcessCom is cleaned up here; the test that registers kExplicitCom unregisters it
    // itself.
    ~OpenSerialLineTest() override { unregisterInProcessPort(kInProcessCom); }

    // Declared before registry so it is built first: the registry's initializer reads its slave
    // path.
    PtyPair pty;
    TempRegistry registry;
};

TEST_F(OpenSerialLineTest, ComNameFromTheRegistryOpensItsDevice) {
    const auto table = portTable();
    const auto entry = std::find_if(table.begin(), table.end(), [](const auto& e) { return e.comNumber == kExplicitCom; });
    ASSERT_NE(entry, table.end());
    EXPECT_EQ(entry->devicePath, pty.slavePath());
    EXPECT_TRUE(entry->explicitEntry);
    EXPECT_EQ(devicePathOfCom(kExplicitCom), pty.slavePath());

    // The COM prefix in either case, the device-namespace prefix and a bare number must all reach
    // the same device.
    for (const std::string name : {"COM240", "com240", "\\\\.\\COM240", "240"}) {
        SCOPED_TRACE(name);
        int error = -1;
        std::string resolved;
        // resolved receives the device path the name led to, or a label for an in-process port.
        auto line = openSerialLine(name, error, &resolved);
        ASSERT_NE(line, nullptr) << "errno " << error;
        EXPECT_EQ(error, 0);
        EXPECT_EQ(resolved, pty.slavePath());
        EXPECT_EQ(line->devicePath(), pty.slavePath());
    }
}

TEST_F(OpenSerialLineTest, DevicePathOpensDirectly) {
    int error = -1;
    std::string resolved;
    auto line = openSerialLine(pty.slavePath(), error, &resolved);
    ASSERT_NE(line, nullptr) << "errno " << error;
    EXPECT_EQ(resolved, pty.slavePath());

    line.reset();
    // A device path is used as given: the failed open reports the system's ENOENT and still fills
    // resolved with that path.
    EXPECT_EQ(openSerialLine("/dev/no-such-tty", error, &resolved), nullptr);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(resolved, "/dev/no-such-tty");
}

TEST_F(OpenSerialLineTest, InProcessPortTakesPrecedenceUntilUnregistered) {
    // The explicit registry entry is shadowed while an in-process port has its number.
    registerInProcessPort(kExplicitCom, [](int& error) {
        error = EACCES;
        return std::unique_ptr<SerialLine>();
    });
    int error = 0;
    std::string resolved;
    EXPECT_EQ(openSerialLine("COM240", error, &resolved), nullptr);
    EXPECT_EQ(error, EACCES);
    EXPECT_EQ(resolved, "in-process COM240");

    unregisterInProcessPort(kExplicitCom);
    auto line = openSerialLine("COM240", error, &resolved);
    EXPECT_NE(line, nullptr);
    EXPECT_EQ(resolved, pty.slavePath());
}

TEST_F(OpenSerialLineTest, InProcessPortOpensThroughItsOpener) {
    const std::string path = pty.slavePath();
    registerInProcessPort(kInProcessCom, [path](int& error) { return openPosixSerialLine(path, error); });
    int error = -1;
    std::string resolved;
    auto line = openSerialLine("\\\\.\\com241", error, &resolved);
    ASSERT_NE(line, nullptr) << "errno " << error;
    EXPECT_EQ(error, 0);
    EXPECT_EQ(resolved, "in-process COM241");
    EXPECT_EQ(line->devicePath(), path);
}

TEST_F(OpenSerialLineTest, NamesOfNoPortGiveENOENT) {
    // Number 0 is no port, so even an opener registered under it is never reached and COM0 still
    // gives ENOENT.
    registerInProcessPort(0, [](int&) { return std::unique_ptr<SerialLine>(); });  // ignored: COM0 is no port
    // Names that parse to 0, an unused number, and texts that are no COM name at all, including a
    // relative device name.
    for (const std::string name : {"COM0", "\\\\.\\COM0", "0", "COM242", "_COM240", "LPT1", "", "COM", "pts/0"}) {
        SCOPED_TRACE(name);
        int error = 0;
        EXPECT_EQ(openSerialLine(name, error), nullptr);
        EXPECT_EQ(error, ENOENT);
    }
    EXPECT_EQ(devicePathOfCom(0), std::nullopt);
    EXPECT_EQ(devicePathOfCom(kUnusedCom), std::nullopt);
}

}  // namespace
}  // namespace platform
