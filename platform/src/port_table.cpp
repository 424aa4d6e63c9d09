#include "platform/port_table.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>
#include <tuple>

#include "platform/registry.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

constexpr const char* kSerialCommKey = "HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM";

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// A non-empty run of decimal digits that fits an unsigned.
std::optional<unsigned> parseNumber(std::string_view digits) {
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// The kinds of machine device, in numbering order.
enum class DeviceKind { OnBoard, UsbSerial, UsbModem };

struct DeviceName {
    DeviceKind kind;
    unsigned number;
};

std::optional<DeviceName> classifyDevice(std::string_view name) {
    static constexpr std::pair<std::string_view, DeviceKind> kPrefixes[] = {
        {"ttyS", DeviceKind::OnBoard}, {"ttyUSB", DeviceKind::UsbSerial}, {"ttyACM", DeviceKind::UsbModem}};
    for (const auto& [prefix, kind] : kPrefixes)
        if (name.starts_with(prefix))
            if (const auto number = parseNumber(name.substr(prefix.size()))) return DeviceName{kind, *number};
    return std::nullopt;
}

std::optional<long> readNumberAttribute(const fs::path& file) {
    std::ifstream in(file);
    long value = 0;
    if (!(in >> value)) return std::nullopt;
    return value;
}

// Whether an on-board port has a UART behind it: the kernel lists a ttyS
// device for every possible port, most of them placeholders of type unknown.
// The UART type comes from sysfs, which needs no open: opening a port raises
// DTR and RTS, and RTS may switch a connected sensor's power. Only when the
// attribute cannot be read is the driver asked through the device.
bool hasUart(const std::string& name) {
    const fs::path sysfs = fs::path("/sys/class/tty") / name;
    std::error_code error;
    if (!fs::exists(sysfs / "device" / "driver", error)) return false;
    if (const auto type = readNumberAttribute(sysfs / "type")) return *type != PORT_UNKNOWN;
    const int fd = ::open(("/dev/" + name).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    serial_struct info{};
    const bool known = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return known;
}

std::vector<PortEntry> explicitEntries(const RegistryFile& registry) {
    std::vector<PortEntry> entries;
    for (const auto& [name, path] : registry.values(kSerialCommKey)) {
        if (!startsWithIgnoringCase(name, "COM")) continue;
        if (const auto number = parseComName(name); number && !path.empty())
            entries.push_back({*number, path, true});
    }
    return entries;
}

// The path a device is reached by, links resolved, for telling whether two
// names designate the same device.
std::string devicePathKey(const std::string& path) {
    std::error_code error;
    const auto real = fs::weakly_canonical(path, error);
    return (error ? fs::path(path) : real).lexically_normal().string();
}

}  // namespace

std::optional<unsigned> parseComName(const std::string& name) {
    std::string_view rest = name;
    const bool devicePrefix = rest.starts_with("\\\\.\\");
    if (devicePrefix) rest.remove_prefix(4);
    if (startsWithIgnoringCase(rest, "COM"))
        rest.remove_prefix(3);
    else if (devicePrefix)
        return std::nullopt;
    return parseNumber(rest);
}

std::vector<PortEntry> buildPortTable(const std::vector<PortEntry>& explicitEntries,
                                      const std::vector<std::string>& machineDevices) {
    std::vector<PortEntry> table;
    std::set<unsigned> taken;
    std::set<std::string> named;
    for (const auto& entry : explicitEntries) {
        // COM0 means no port; the first entry for a number wins.
        if (entry.comNumber == 0 || entry.devicePath.empty() || !taken.insert(entry.comNumber).second) continue;
        table.push_back({entry.comNumber, entry.devicePath, true});
        named.insert(fs::path(entry.devicePath).lexically_normal().string());
    }
    unsigned next = 1;
    for (const auto& device : machineDevices) {
        if (!named.insert(fs::path(device).lexically_normal().string()).second) continue;
        while (taken.count(next) != 0) ++next;
        taken.insert(next);
        table.push_back({next, device, false});
    }
    std::sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.comNumber < b.comNumber; });
    return table;
}

std::vector<std::string> orderMachineDevices(const std::vector<std::string>& devicePaths) {
    std::vector<std::pair<DeviceName, std::string>> devices;
    for (const auto& path : devicePaths)
        if (const auto name = classifyDevice(fs::path(path).filename().string())) devices.emplace_back(*name, path);
    std::sort(devices.begin(), devices.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first.kind, a.first.number, a.second) < std::tie(b.first.kind, b.first.number, b.second);
    });
    std::vector<std::string> ordered;
    for (auto& device : devices) ordered.push_back(std::move(device.second));
    return ordered;
}

std::vector<std::string> machineSerialDevices() {
    std::vector<std::string> paths;
    std::error_code error;
    for (fs::directory_iterator entry("/sys/class/tty", error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        const auto device = classifyDevice(name);
        if (!device || (device->kind == DeviceKind::OnBoard && !hasUart(name))) continue;
        paths.push_back("/dev/" + name);
    }
    return orderMachineDevices(paths);
}

std::vector<PortEntry> portTable() {
    const auto named = buildPortTable(explicitEntries(machineRegistry()), {});
    // A registry entry may name a machine device through a link
    // (/dev/serial/by-id/...); that device is not numbered a second time.
    std::set<std::string> namedDevices;
    for (const auto& entry : named) namedDevices.insert(devicePathKey(entry.devicePath));
    std::vector<std::string> unnamed;
    for (auto& device : machineSerialDevices())
        if (namedDevices.count(devicePathKey(device)) == 0) unnamed.push_back(std::move(device));
    return buildPortTable(named, unnamed);
}

std::optional<std::string> devicePathOfCom(unsigned comNumber) {
    if (comNumber == 0) return std::nullopt;
    for (auto& entry : portTable())
        if (entry.comNumber == comNumber) return std::move(entry.devicePath);
    return std::nullopt;
}

}  // namespace platform
