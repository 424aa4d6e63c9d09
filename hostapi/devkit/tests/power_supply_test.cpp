// The power-supply devices against the simulator's power control channel, a
// TCP peer on 127.0.0.1 and an in-process serial port.
#include <gtest/gtest.h>
#include <unistd.h>

#include <initializer_list>
#include <thread>
#include <utility>

#include "devkit/bench_power_supply.h"
#include "devkit/simulated_power_supply.h"
#include "platform/serial_line.h"
#include "platform/testing/socket_peer.h"
#include "platform/testing/temp_dir.h"
#include "simulator/power_control_server.h"

namespace {

using testsupport::RecordingServer;
using testsupport::TestListener;
using Keys = std::vector<std::pair<std::string, std::string>>;

// Sets each pair in turn, as a host's stored configuration would hold them.
IniStorage configuration(const Keys& keys) {
    IniStorage storage;
    for (const auto& [key, value] : keys) storage.setValue(key, value);
    return storage;
}

// Created by class name and configured, as a host does for a device of a method.
std::unique_ptr<PowerSupplyDevice> createByName(const std::string& className, const Keys& keys) {
    // The lookup goes through the registry by class name, so a class without its
    // RuntimeClassRegistration makes this return null.
    const RuntimeClass* record = RuntimeClass::fromName(className);
    if (!record) return nullptr;
    std::unique_ptr<BaseObject> object(record->CreateObject());
    // If the object is not a power supply, the unique_ptr that still owns it as a BaseObject
    // deletes it on return.
    auto* device = dynamic_cast<PowerSupplyDevice*>(object.get());
    if (!device) return nullptr;
    // Ownership moves to a pointer of the derived type, once the cast has shown it is one.
    object.release();
    std::unique_ptr<PowerSupplyDevice> supply(device);
    IniStorage storage = configuration(keys);
    supply->readConfig(&storage);
    return supply;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs the power control server on a socket in a temporary directory and checks the effect on the
// sensor model.
TEST(SimulatedPowerSupply, SwitchesTheSimulatedSensorsSupply) {
    ASSERT_EQ(RuntimeClass::fromName("SimulatedPowerSupply"), &SimulatedPowerSupply::classSimulatedPowerSupply);
    testsupport::TempDir dir;
    auto model = std::make_shared<simulator::SensorModel>();
    simulator::PowerControlServer control(model);
    ASSERT_EQ(control.start(dir.file("sensor.control")), "");

    auto supply = createByName("SimulatedPowerSupply", {{"Control", dir.file("sensor.control")}});
    ASSERT_TRUE(supply);
    EXPECT_EQ(supply->isPowerSupply(), 1);
    EXPECT_EQ(supply->getDisplayName(), "Simulated Power Supply");
    EXPECT_EQ(supply->getClassName(), "SimulatedPowerSupply");
    EXPECT_EQ(supply->isValid(), 1) << supply->lastError();

    // The test expects rts set after turning the voltage off and cleared after turning it on, with
    // that pair counted as one power cycle.
    EXPECT_EQ(supply->executePDC("TurnOffVoltage", nullptr), 1) << supply->lastError();
    EXPECT_TRUE(model->rts());
    EXPECT_EQ(supply->executePDC("TurnOnVoltage", nullptr), 1) << supply->lastError();
    EXPECT_FALSE(model->rts());
    EXPECT_EQ(model->powerCycles(), 1);
    EXPECT_EQ(supply->lastError(), "");

    // An unknown command name fails without touching the model, and the error quotes the name.
    EXPECT_EQ(supply->executePDC("TurnOffPower", nullptr), 0);
    EXPECT_TRUE(contains(supply->lastError(), "'TurnOffPower'")) << supply->lastError();
    EXPECT_FALSE(model->rts());
}

TEST(SimulatedPowerSupply, FailsWithAReasonWhenTheSimulatorDoesNotAnswerOk) {
    testsupport::TempDir dir;
    const std::string absent = dir.file("absent.control");
    // The expected message shows that the connect and send succeed here, and the case fails only
    // when reading the answer runs out of its 100 ms.
    TestListener silent = TestListener::unixAt(dir.file("silent.control"));  // never accepts, never answers
    TestListener refusing = TestListener::unixAt(dir.file("refusing.control"));
    ASSERT_TRUE(silent.isOpen() && refusing.isOpen());
    // Serves the refusing case's one connection: it reads the request and answers with an error
    // line. The 22 bytes are exactly that line with its LF.
    std::thread refusingPeer([&] {
        testsupport::PeerFd client = refusing.acceptOne();
        char request[16];
        if (client && ::read(client.get(), request, sizeof request) > 0)
            [[maybe_unused]] const ssize_t n = ::write(client.get(), "ERROR unknown command\n", 22);
    });

    struct Case {
        Keys keys;
        std::vector<std::string> said;  // parts of the error text
    };
    // The cases fail, in turn, at connect (no socket file), at reading the answer, at the answer's
    // text, and before any connect for lack of a Control key.
    const Case cases[] = {
        {{{"Control", absent}}, {"TurnOffVoltage: ", absent, "No such file or directory"}},
        {{{"Control", dir.file("silent.control")}, {"Timeout", "100"}}, {"no complete line within 100 ms"}},
        {{{"Control", dir.file("refusing.control")}}, {"answered 'ERROR unknown command' to OFF"}},
        {{}, {"TurnOffVoltage: Control: no control socket path"}},
    };
    for (const auto& c : cases) {
        // The last expected part labels the case in a failure report.
        SCOPED_TRACE(c.said.back());
        auto supply = createByName("SimulatedPowerSupply", c.keys);
        ASSERT_TRUE(supply);
        EXPECT_EQ(supply->executePDC("TurnOffVoltage", nullptr), 0);
        for (const auto& part : c.said) EXPECT_TRUE(contains(supply->lastError(), part)) << supply->lastError();
    }
    // Joined after all cases, because only the third case connects and lets the thread finish.
    refusingPeer.join();
}

// Extra configuration keys, plus the exact bytes that the off and on commands must send.
struct BenchCase {
    const char* name;
    Keys keys;
    const char* offBytes;
    const char* onBytes;
};

class BenchOverTcp : public ::testing::TestWithParam<BenchCase> {};

TEST_P(BenchOverTcp, SendsEachCommandWithItsLineEnd) {
    TestListener listener = TestListener::tcp();
    ASSERT_TRUE(listener.isOpen());
    // The listener's address is appended after the case's keys, so each case talks to its own
    // fresh TCP port.
    Keys keys = GetParam().keys;
    keys.emplace_back("Address", listener.address());
    RecordingServer server(std::move(listener));
    ASSERT_EQ(RuntimeClass::fromName("BenchPowerSupply"), &BenchPowerSupply::classBenchPowerSupply);
    auto supply = createByName("BenchPowerSupply", keys);
    ASSERT_TRUE(supply);
    EXPECT_EQ(supply->isPowerSupply(), 1);
    EXPECT_EQ(supply->isValid(), 1) << supply->lastError();

    EXPECT_EQ(supply->executePDC("TurnOffVoltage", nullptr), 1) << supply->lastError();
    EXPECT_EQ(supply->executePDC("TurnOnVoltage", nullptr), 1) << supply->lastError();
    // Each switch uses its own connection, so two closed connections are expected, carrying the
    // off bytes and then the on bytes.
    EXPECT_EQ(server.closedConnections(2), (std::vector<std::string>{GetParam().offBytes, GetParam().onBytes}));
}

// The third case decodes the typed line end (backslash, backslash, backslash, r) into a backslash
// byte and a CR, and keeps the default off command.
INSTANTIATE_TEST_SUITE_P(
    Commands, BenchOverTcp,
    ::testing::Values(BenchCase{"Defaults", {}, "OUTP OFF\n", "OUTP ON\n"},
                      BenchCase{"CustomWithCrLf",
                                {{"OffCommand", "SOUR:OUTP 0"}, {"OnCommand", "SOUR:OUTP 1"}, {"LineEnd", "\\r\\n"}},
                                "SOUR:OUTP 0\r\n",
                                "SOUR:OUTP 1\r\n"},
                      BenchCase{"CarriageReturnAndBackslash",
                                {{"OnCommand", "OUT1"}, {"LineEnd", "\\\\\\r"}},
                                "OUTP OFF\\\r",
                                "OUT1\\\r"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BenchPowerSupply, ARefusedConnectionFailsNamingTheAddress) {
    TestListener closed = TestListener::tcp();
    const std::string address = closed.address();
    closed.close();
    auto supply = createByName("BenchPowerSupply", {{"Address", address}});
    ASSERT_TRUE(supply);
    EXPECT_EQ(supply->executePDC("TurnOnVoltage", nullptr), 0);
    EXPECT_TRUE(contains(supply->lastError(), "TurnOnVoltage: connect to " + address + ": Connection refused"))
        << supply->lastError();
}

TEST(BenchPowerSupply, RefusesAnIncompleteConfigurationWithoutSending) {
    // A closed port: had anything been sent, the error would tell of the refused connection.
    TestListener closed = TestListener::tcp();
    const std::string address = closed.address();
    closed.close();
    struct Case {
        Keys keys;
        const char* said;
    };
    // Covers a missing address, a host without a port, port 65536, the escape backslash-t, a lone
    // trailing backslash, an empty off command, time-outs "0" and "soon", and a serial mode that
    // does not parse.
    const Case cases[] = {
        {{}, "Address: no address given"},
        {{{"Address", "supply"}}, "Address: 'supply' is neither"},
        {{{"Address", "supply:65536"}}, "Address: 'supply:65536' is neither"},
        {{{"Address", address}, {"LineEnd", "\\t"}}, "LineEnd: '\\t'"},
        {{{"Address", address}, {"LineEnd", "\\"}}, "LineEnd: '\\'"},
        {{{"Address", address}, {"OffCommand", ""}}, "OffCommand: the command is empty"},
        {{{"Address", address}, {"Timeout", "0"}}, "Timeout: '0' is not a whole number from 1 to 60000"},
        {{{"Address", address}, {"Timeout", "soon"}}, "Timeout: 'soon'"},
        {{{"Address", "COM5"}, {"SerialMode", "fast"}}, "SerialMode: 'fast'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        auto supply = createByName("BenchPowerSupply", c.keys);
        ASSERT_TRUE(supply);
        EXPECT_EQ(supply->isValid(), 0);
        // rfind(said, 0) == 0 checks that the error starts with the expected text. isValid leaves
        // it unprefixed, while executePDC adds the command name.
        EXPECT_EQ(supply->lastError().rfind(c.said, 0), 0u) << supply->lastError();
        EXPECT_EQ(supply->executePDC("TurnOffVoltage", nullptr), 0);
        EXPECT_EQ(supply->lastError().rfind(std::string("TurnOffVoltage: ") + c.said, 0), 0u) << supply->lastError();
    }
}

// A serial line that keeps what was written and the settings it was given.
struct SerialRecord {
    std::mutex mutex;
    std::string written;
    platform::LineSettings settings;
    // Counts openings of the in-process port.
    int opens = 0;
};

class RecordingLine : public platform::SerialLine {
public:
    explicit RecordingLine(std::shared_ptr<SerialRecord> record) : record_(std::move(record)) {}
    int applySettings(const platform::LineSettings& settings) override {
        std::lock_guard lock(record_->mutex);
        record_->settings = settings;
        return 0;
    }
    int setBufferSizes(std::size_t, std::size_t) override { return 0; }
    int setTimeouts(const platform::CommTimeouts&) override { return 0; }
    int purge() override { return 0; }
    int setRts(bool) override { return 0; }
    // Accepts every byte at once, so the record holds both commands back to back.
    int write(const uint8_t* data, std::size_t n, std::size_t& written) override {
        std::lock_guard lock(record_->mutex);
        record_->written.append(reinterpret_cast<const char*>(data), n);
        written = n;
        return 0;
    }
    int read(uint8_t*, std::size_t, std::size_t& received) override {
        received = 0;
        return 0;
    }
    void cancel() override {}
    std::string devicePath() const override { return "recording line"; }

private:
    std::shared_ptr<SerialRecord> record_;
};

TEST(BenchPowerSupply, SendsOverASerialPortWithItsLineSettings) {
    constexpr unsigned kPort = 57;
    auto record = std::make_shared<SerialRecord>();
    // A factory under port 57 makes the address "COM57" open a RecordingLine that shares this
    // record.
    platform::registerInProcessPort(kPort, [record](int&) -> std::unique_ptr<platform::SerialLine> {
        std::lock_guard lock(record->mutex);
        ++record->opens;
        return std::make_unique<RecordingLine>(record);
    });
    auto supply = createByName("BenchPowerSupply", {{"Address", "COM57"}, {"SerialMode", "19200,e,7,2"}});
    ASSERT_TRUE(supply);
    EXPECT_EQ(supply->executePDC("TurnOffVoltage", nullptr), 1) << supply->lastError();
    EXPECT_EQ(supply->executePDC("TurnOnVoltage", nullptr), 1) << supply->lastError();
    platform::unregisterInProcessPort(kPort);
    {
        std::lock_guard lock(record->mutex);
        EXPECT_EQ(record->written, "OUTP OFF\nOUTP ON\n");
        // The port is opened anew for each command, so two switches give two opens.
        EXPECT_EQ(record->opens, 2);
        // The mode "19200,e,7,2" is expected to give 19200 baud, even parity, 7 data bits and 2
        // stop bits.
        EXPECT_EQ(record->settings.baud, 19200u);
        EXPECT_EQ(record->settings.parity, 'e');
        EXPECT_EQ(record->settings.dataBits, 7u);
        EXPECT_EQ(record->settings.stopBits, 2u);
    }

    // COM0 is expected to fail at opening, with a reason naming it.
    auto noPort = createByName("BenchPowerSupply", {{"Address", "COM0"}});
    EXPECT_EQ(noPort->executePDC("TurnOnVoltage", nullptr), 0);
    EXPECT_TRUE(contains(noPort->lastError(), "cannot open COM0")) << noPort->lastError();
}

// Writing out a device read from these keys must give the same text as the keys themselves, so
// every key is written back and none is added.
TEST(PowerSupplyConfiguration, WhatIsWrittenReadsBackUnchanged) {
    const std::pair<const char*, Keys> devices[] = {
        {"SimulatedPowerSupply", {{"DisplayName", "Station 3 supply"}, {"Timeout", "500"}, {"Control", "sensor.control"}}},
        {"BenchPowerSupply",
         {{"DisplayName", "Bench"},
          {"Timeout", "750"},
          {"Address", "[::1]:5025"},
          {"OffCommand", "OUTP:STAT OFF"},
          {"OnCommand", "OUTP:STAT ON"},
          {"LineEnd", "\\r\\n"},
          {"SerialMode", "19200,n,8,1"}}},
    };
    for (const auto& [className, keys] : devices) {
        SCOPED_TRACE(className);
        auto supply = createByName(className, keys);
        ASSERT_TRUE(supply);
        IniStorage written;
        supply->writeConfig(&written);
        EXPECT_EQ(written.toText(), configuration(keys).toText());
    }

    // A device that read nothing writes its defaults. The expected text lists the keys
    // alphabetically, not in the order writeConfig sets them, and keeps the line end as typed
    // text.
    BenchPowerSupply fresh;
    IniStorage defaults;
    fresh.writeConfig(&defaults);
    EXPECT_EQ(defaults.toText(),
              "Address=\nDisplayName=Bench Power Supply\nLineEnd=\\n\nOffCommand=OUTP OFF\nOnCommand=OUTP ON\n"
              "SerialMode=9600,n,8,1\nTimeout=2000\n");
}

}  // namespace
