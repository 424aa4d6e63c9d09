/*
 * Turns a failed port or demonstration-file open into lines for standard error. Both texts take
 * the error code from the device's message and give the system's reason for it, followed by the
 * device's own message. Only the port text names the device path behind the port and adds advice.
 */
#include "port_open_error.h"

#include <cerrno>
#include <cstring>

#include "platform/port_table.h"
#include "platform/serial_line.h"
#include "sensorlink/echoed_argument.h"

namespace tavrix {
namespace {

constexpr const char* kErrorMarker = "Error = ";

std::string reasonOf(int error) { return platform::serialOpenErrorText(error); }

// Advice for the port failures a user can remedy.
std::string adviceFor(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "tavrix: you have no permission to use the port: add yourself to the 'dialout' group "
                   "(sudo usermod -aG dialout $USER), then log in again\n";
        case EBUSY:
            return "tavrix: another program holds the port: close that program and try again\n";
        default:
            return {};
    }
}

std::string deviceReport(const std::string& deviceMessage) {
    // An empty device message adds no line.
    return deviceMessage.empty() ? std::string() : "tavrix: the device reported: " + deviceMessage + "\n";
}

}  // namespace

int errorCodeOfOpenMessage(const std::string& deviceMessage) {
    // rfind uses the last marker, and stoi reads the digits after it. For example, "... Error =
    // 13" gives 13, while no digits or an out-of-range number throw and give 0.
    const auto at = deviceMessage.rfind(kErrorMarker);
    if (at == std::string::npos) return 0;
    try {
        return std::stoi(deviceMessage.substr(at + std::strlen(kErrorMarker)));
    } catch (const std::exception&) {
        return 0;
    }
}

std::optional<std::string> devicePathOfPort(const std::string& port) {
    // A COMn name is looked up in the port table, which may know no device for it; any other name
    // is taken as the device path itself.
    if (const auto number = platform::parseComName(port)) return platform::devicePathOfCom(*number);
    return port;
}

std::string portOpenFailureText(const std::string& port, const std::optional<std::string>& devicePath,
                                const std::string& deviceMessage) {
    const int error = errorCodeOfOpenMessage(deviceMessage);
    std::string where = "port " + sensorlink::echoedFileName(port);
    // No path adds a note that no such device is known; a path equal to the port name adds
    // nothing.
    if (!devicePath)
        where += " (no serial device is known as " + sensorlink::echoedFileName(port) + ")";
    else if (*devicePath != port)
        where += " (device " + sensorlink::echoedFileName(*devicePath) + ")";
    return "tavrix: cannot open " + where + ": " + reasonOf(error) + "\n" + deviceReport(deviceMessage) +
           adviceFor(error);
}

std::string demoOpenFailureText(const std::string& file, const std::string& deviceMessage) {
    const int error = errorCodeOfOpenMessage(deviceMessage);
    return "tavrix: cannot open the demonstration file " + sensorlink::echoedFileName(file) + ": " + reasonOf(error) + "\n" +
           deviceReport(deviceMessage);
}

}  // namespace tavrix
