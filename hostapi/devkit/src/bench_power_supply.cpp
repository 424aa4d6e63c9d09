/*
 * Switches a bench power supply by sending one configured text command, the on or the off one,
 * plus a decoded line end, to a TCP address or a serial port. The settings live in one struct that
 * is copied under settingsMutex_, so each switch works on one consistent snapshot. The base class
 * runs configurationProblem before it calls switchSupply. switchSupply picks the transport from
 * the address's form and opens a fresh connection or port for every switch. Nothing is read back
 * from the supply.
 */
#include "devkit/bench_power_supply.h"

#include <cstring>

#include "platform/port_table.h"
#include "platform/port_holder.h"
#include "platform/serial_line.h"
#include "platform/stream_socket.h"

const RuntimeClass BenchPowerSupply::classBenchPowerSupply{"BenchPowerSupply", 0xFFFF, &BenchPowerSupply::CreateObject,
                                                           &PowerSupplyDevice::classPowerSupplyDevice};

namespace {

const RuntimeClassRegistration registration(&BenchPowerSupply::classBenchPowerSupply);

const char* kAddressKey = "Address";
const char* kOffCommandKey = "OffCommand";
const char* kOnCommandKey = "OnCommand";
const char* kLineEndKey = "LineEnd";
const char* kSerialModeKey = "SerialMode";

// A leading '/' marks a device path, and a name that parseComName accepts, such as "COM5", also
// counts as a serial port. So "/dev/ttyUSB0" and "COM5" use the serial line, while "[::1]:5025"
// goes over TCP.
bool isSerialPort(const std::string& address) {
    return !address.empty() && (address.front() == '/' || platform::parseComName(address).has_value());
}

std::string sendOverTcp(const std::string& address, const std::string& bytes, std::chrono::milliseconds timeout) {
    // One deadline covers both the connect and the send. The connect may use the whole timeout,
    // and the send gets what is left, at least 1 ms.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string host, port;
    platform::splitHostPort(address, host, port);  // checked with the configuration
    platform::StreamSocket supply;
    platform::SocketStatus status = supply.connectTcp(host, port, timeout);
    if (status.ok()) status = supply.sendAll(bytes, PowerSupplyDevice::timeLeft(deadline));
    if (!status.ok()) return status.message;
    // Closing at once with unread bytes from the supply would reset the
    // connection and could lose the command on its side; ending the sending
    // direction first lets it read everything.
    supply.shutdownSend();
    return {};
}

std::string sendOverSerialLine(const std::string& port, const std::string& mode, const std::string& bytes,
                               std::chrono::milliseconds timeout) {
    int error = 0;
    std::string path;
    const auto line = platform::openSerialLine(port, error, &path);
    if (!line) {
        std::string reason = platform::serialOpenErrorText(error);
        if (const std::string holders = platform::describeHoldersOfBusyPort(error, path); !holders.empty())
            reason += ". " + holders;
        // The message names the port and adds the resolved path in brackets only when it is known
        // and differs from that name. It then gives the open error and, for a busy port, who holds
        // it.
        return "cannot open " + port + (path.empty() || path == port ? "" : " (" + path + ")") + ": " + reason;
    }
    platform::LineSettings settings;
    platform::parseModeString(mode, settings);  // checked with the configuration
    platform::CommTimeouts timeouts;
    // Only the constant total write timeout is set, to the whole switch timeout in milliseconds. A
    // partial write is reported below with both byte counts.
    timeouts.writeTotalConstant = static_cast<uint32_t>(timeout.count());
    if ((error = line->applySettings(settings)) != 0 || (error = line->setTimeouts(timeouts)) != 0)
        return "cannot set up " + port + ": " + std::strerror(error);
    std::size_t written = 0;
    error = line->write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), written);
    if (error != 0) return "write to " + port + ": " + std::strerror(error);
    if (written != bytes.size())
        return "write to " + port + ": only " + std::to_string(written) + " of " + std::to_string(bytes.size()) +
               " bytes went out within " + std::to_string(timeout.count()) + " ms";
    return {};
}

}  // namespace

BaseObject* BenchPowerSupply::CreateObject() { return new BenchPowerSupply; }

BenchPowerSupply::BenchPowerSupply() : PowerSupplyDevice("BenchPowerSupply", kDisplayName) {}

const RuntimeClass* BenchPowerSupply::GetRuntimeClass() const { return &classBenchPowerSupply; }

// Turns the typed text into bytes: backslash-r backslash-n becomes CR LF, and plain characters
// pass through unchanged. Any other escape, such as backslash-t, or a lone backslash at the end
// gives nullopt, which configurationProblem reports.
std::optional<std::string> BenchPowerSupply::decodeLineEnd(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
        case 'n': bytes += '\n'; break;
        case 'r': bytes += '\r'; break;
        case '\\': bytes += '\\'; break;
        default: return std::nullopt;
        }
    }
    return bytes;
}

void BenchPowerSupply::readConfig(IniStorage* storage) {
    PowerSupplyDevice::readConfig(storage);
    if (!storage) return;
    std::lock_guard lock(settingsMutex_);
    Settings& s = settings_;
    // A missing key keeps the value already held, so a fresh object keeps its defaults.
    s.address = storage->getValue(kAddressKey, s.address);
    s.offCommand = storage->getValue(kOffCommandKey, s.offCommand);
    s.onCommand = storage->getValue(kOnCommandKey, s.onCommand);
    s.lineEnd = storage->getValue(kLineEndKey, s.lineEnd);
    s.serialMode = storage->getValue(kSerialModeKey, s.serialMode);
}

void BenchPowerSupply::writeConfig(IniStorage* storage) {
    PowerSupplyDevice::writeConfig(storage);
    if (!storage) return;
    // One copy gives all five keys from the same snapshot, and the lock is not held while the
    // storage is written.
    const Settings s = settings();
    storage->setValue(kAddressKey, s.address);
    storage->setValue(kOffCommandKey, s.offCommand);
    storage->setValue(kOnCommandKey, s.onCommand);
    storage->setValue(kLineEndKey, s.lineEnd);
    storage->setValue(kSerialModeKey, s.serialMode);
}

BenchPowerSupply::Settings BenchPowerSupply::settings() const {
    std::lock_guard lock(settingsMutex_);
    return settings_;
}

// Checks in a fixed order and returns only the first problem: address present, address usable,
// serial mode (only for serial addresses), both commands, then the line end. Each message starts
// with its key.
std::string BenchPowerSupply::configurationProblem() const {
    const Settings s = settings();
    const std::string key = kAddressKey;
    if (s.address.empty()) return key + ": no address given (host:port or a serial port)";
    std::string host, port;
    if (!isSerialPort(s.address) && !platform::splitHostPort(s.address, host, port))
        return key + ": '" + s.address + "' is neither host:port (port 1 to 65535) nor a serial port (COMn or a device path)";
    platform::LineSettings lineSettings;
    if (isSerialPort(s.address) && !platform::parseModeString(s.serialMode, lineSettings))
        return std::string(kSerialModeKey) + ": '" + s.serialMode + "' is not a line setting such as 9600,n,8,1";
    if (s.offCommand.empty()) return std::string(kOffCommandKey) + ": the command is empty";
    if (s.onCommand.empty()) return std::string(kOnCommandKey) + ": the command is empty";
    if (!decodeLineEnd(s.lineEnd))
        return std::string(kLineEndKey) + ": '" + s.lineEnd + "' holds an escape other than \\n, \\r and \\\\";
    return {};
}

std::string BenchPowerSupply::switchSupply(bool on, std::chrono::milliseconds timeout) {
    const Settings s = settings();
    // executePDC reaches this only after configurationProblem has accepted the line end, so the
    // decode succeeds. With the defaults, the off bytes are "OUTP OFF" plus LF.
    const std::string bytes = (on ? s.onCommand : s.offCommand) + decodeLineEnd(s.lineEnd).value_or("");
    if (isSerialPort(s.address)) return sendOverSerialLine(s.address, s.serialMode, bytes, timeout);
    return sendOverTcp(s.address, bytes, timeout);
}

std::string BenchPowerSupply::address() const { return settings().address; }
