// Opening a line by port name: in-process ports, the port table, or a device
// path given directly.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/port_table.h"
#include "platform/serial_line.h"

namespace platform {
namespace {

// Holds opener callbacks keyed by COM number; the mutex guards the map against registration and
// lookup from different threads.
struct InProcessPorts {
    std::mutex mutex;
    std::map<unsigned, SerialLineOpener> openers;
};

// The function-local static is built on first call, with thread-safe initialisation, so it is
// ready whenever the first registration or lookup happens.
InProcessPorts& inProcessPorts() {
    static InProcessPorts ports;
    return ports;
}

SerialLineOpener inProcessOpener(unsigned comNumber) {
    auto& ports = inProcessPorts();
    std::lock_guard lock(ports.mutex);
    const auto found = ports.openers.find(comNumber);
    // Returns a copy of the opener, so the caller can run it after the lock is released; an empty
    // opener means none is registered.
    return found == ports.openers.end() ? SerialLineOpener() : found->second;
}

}  // namespace

void registerInProcessPort(unsigned comNumber, SerialLineOpener opener) {
    if (comNumber == 0) return;  // COM0 always means no port
    // Registering an empty opener works as removal.
    if (!opener) {
        unregisterInProcessPort(comNumber);
        return;
    }
    auto& ports = inProcessPorts();
    std::lock_guard lock(ports.mutex);
    // A later registration replaces any earlier opener for the same number.
    ports.openers[comNumber] = std::move(opener);
}

void unregisterInProcessPort(unsigned comNumber) {
    auto& ports = inProcessPorts();
    std::lock_guard lock(ports.mutex);
    ports.openers.erase(comNumber);
}

bool isInProcessPort(unsigned comNumber) { return static_cast<bool>(inProcessOpener(comNumber)); }

// Resolves the name in order: a COM name goes to an in-process opener, then the port table; an
// absolute path is used as is; a relative one is joined to the current folder; an empty name fails
// with ENOENT.
std::unique_ptr<SerialLine> openSerialLine(const std::string& portName, int& error, std::string* resolvedPath) {
    error = 0;
    if (resolvedPath) resolvedPath->clear();
    std::string devicePath;
    if (const auto comNumber = parseComName(portName)) {
        if (*comNumber == 0) {
            error = ENOENT;
            return nullptr;
        }
        // Called outside the registry's lock: an opener may take its time.
        if (const auto opener = inProcessOpener(*comNumber)) {
            if (resolvedPath) *resolvedPath = "in-process COM" + std::to_string(*comNumber);
            auto line = opener(error);
            // An opener that fails without setting an error reports ENODEV, and a successful one
            // clears any error it set.
            if (!line && error == 0) error = ENODEV;
            if (line) error = 0;
            return line;
        }
        const auto path = devicePathOfCom(*comNumber);
        if (!path) {
            error = ENOENT;
            return nullptr;
        }
        devicePath = *path;
    } else if (portName.starts_with('/')) {
        devicePath = portName;
    } else if (!portName.empty()) {
        // A relative path, such as a link the simulator made in the current folder.
        std::error_code ec;
        // For example, a current folder of /home/u and "./ttyV0" give "/home/u/ttyV0".
        devicePath = (std::filesystem::current_path(ec) / portName).lexically_normal().string();
        if (ec) {
            error = ec.value();
            return nullptr;
        }
    } else {
        error = ENOENT;
        return nullptr;
    }
    if (resolvedPath) *resolvedPath = devicePath;
    return openPosixSerialLine(devicePath, error);
}

std::string serialOpenErrorText(int error) {
    // ENOTTY gets its own wording instead of the strerror text, and error 0 gets "reason unknown".
    if (error == ENOTTY) return "not a serial port";
    return error != 0 ? std::strerror(error) : "reason unknown";
}

}  // namespace platform
