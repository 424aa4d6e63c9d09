#pragma once
// What a user reads when the sensor's port or the demonstration file cannot
// be opened: the port, the device path behind it, the system's reason and,
// where there is one, what to do about it.
#include <optional>
#include <string>

namespace tavrix {

// The error code at the end of a device open message ("... Error = 13"),
// or 0 when the message carries none.
int errorCodeOfOpenMessage(const std::string& deviceMessage);

// The device path a port stands for: itself for a path, the port table's
// entry for COMn; nothing when no device is known by that name.
std::optional<std::string> devicePathOfPort(const std::string& port);

// Lines for standard error (each ending in a line feed).
std::string portOpenFailureText(const std::string& port, const std::optional<std::string>& devicePath,
                                const std::string& deviceMessage);
std::string demoOpenFailureText(const std::string& file, const std::string& deviceMessage);

}  // namespace tavrix
