/*
 * Builds the objects one method plan declares and keeps them for the run, returning the first
 * refusal as an error. For each device or segment it makes two instances of the class: the kept
 * one is configured by readConfig from its section, and a fresh one only writes its defaults so
 * checkSettings can tell which keys and kinds the class accepts. Kept devices are registered in
 * the Platform, and power supplies also in `powerSupplies_` under their names. Call openPorts
 * after build; closePorts may follow, and the destructor closes the ports too, then unregisters
 * everything before deleting it.
 */
#include "method_objects.h"

#include <cstring>

#include "device_sampler.h"
#include "devkit/generic_serial_device.h"
#include "devkit/platform_services.h"
#include "devkit/power_supply_device.h"
#include "platform/port_holder.h"
#include "platform/serial_line.h"
#include "settings_check.h"
#include "testkit/base_test_segment.h"

namespace host {
namespace {

HostError badMethod(std::string message) { return HostError{kExitBadMethod, std::move(message)}; }

std::string classError(const std::string& section, const std::string& className, const std::string& what,
                       const BrickLibrary& brick) {
    // For a device the text adds the devkit alternative: section "Meter" and class "Foo" give
    // "[Meter] Class: unknown class 'Foo' (not a device of <brick path> nor a devkit power
    // supply)".
    return "[" + section + "] Class: unknown class '" + className + "' (not " + what + " of " + brick.path() +
           (what == "a device" ? " nor a devkit power supply)" : ")");
}

// A power supply of devkit by its run-time class name, or null.
std::unique_ptr<BaseObject> makePowerSupply(const std::string& className) {
    const RuntimeClass* record = RuntimeClass::fromName(className);
    // Any other devkit class gives null here, so addDevice then asks the brick for it.
    if (record == nullptr || !record->isDerivedFrom(&PowerSupplyDevice::classPowerSupplyDevice)) return nullptr;
    return std::unique_ptr<BaseObject>(record->CreateObject());
}

}  // namespace

std::variant<std::unique_ptr<MethodObjects>, HostError> MethodObjects::build(const MethodPlan& plan,
                                                                              const BrickLibrary& brick) {
    std::unique_ptr<MethodObjects> objects(new MethodObjects);
    for (const DeviceDeclaration& declared : plan.devices)
        if (auto error = objects->addDevice(declared, brick)) return *error;
    for (const ObjectDeclaration& declared : plan.segments)
        if (auto error = objects->addSegment(declared, brick, objects->segments_)) return *error;
    for (const ObjectDeclaration& declared : plan.postTest)
        if (auto error = objects->addSegment(declared, brick, objects->postTest_)) return *error;
    return objects;
}

std::optional<HostError> MethodObjects::addDevice(const DeviceDeclaration& declared, const BrickLibrary& brick) {
    // The second instance keeps its defaults, so what it writes lists the keys the class keeps,
    // whatever the section sets on the first.
    std::unique_ptr<BaseObject> object = makePowerSupply(declared.className);
    auto fresh = makePowerSupply(declared.className);
    long channels = 0;
    if (!object) {
        if (const auto descriptor = brick.describe(declared.className, BrickDescriptor::kDevice)) {
            object = brick.produce(declared.className);
            fresh = brick.produce(declared.className);
            // Only brick devices get a channel count from their descriptor; a devkit power supply
            // keeps 0.
            channels = channelsOffered(descriptor->getValue("numberofchannels").value_or(""));
        }
    }
    auto* device = dynamic_cast<BaseDevice*>(object.get());
    auto* freshDevice = dynamic_cast<BaseDevice*>(fresh.get());
    // A class the brick describes as a device but which does not derive from BaseDevice is refused
    // with the same message.
    if (device == nullptr || freshDevice == nullptr)
        return badMethod(classError(declared.section, declared.className, "a device", brick));

    const bool serial = dynamic_cast<GenericSerialDevice*>(device) != nullptr;
    IniStorage written;
    freshDevice->writeConfig(&written);
    std::set<std::string> hostKeys;
    // Port is accepted although the device never writes it, because the host reads it for
    // openPorts.
    if (serial) hostKeys.insert(kPortKey);
    if (auto problem = checkSettings(declared.section, declared.settings, keyKindsOf(written), hostKeys))
        return badMethod(*problem);

    Device entry;
    entry.section = declared.section;
    entry.name = declared.name;
    if (serial) {
        // When the section repeats Port, the last value wins.
        for (const auto& [key, value] : declared.settings)
            if (key == kPortKey) entry.port = value;
        if (entry.port.empty())
            return badMethod("[" + declared.section + "] " + kPortKey + ": missing (COMn or a device path)");
    }
    // The display name is the device's name unless the section gives one.
    if (device->init(declared.name) != 1) return badMethod("[" + declared.section + "] the device refused its set-up");
    IniStorage storage = storageOf(declared.settings);
    device->readConfig(&storage);
    if (auto problem = readProblem(declared.section, storage)) return badMethod(*problem);
    // A power supply is checked only after readConfig, so isValid judges the section's values.
    if (auto* supply = dynamic_cast<PowerSupplyDevice*>(device); supply != nullptr && supply->isValid() != 1)
        return badMethod("[" + declared.section + "] " + supply->lastError());

    entry.object = std::move(object);
    entry.device = device;
    entry.channels = channels;
    Platform::instance()->addDevice(device);
    if (device->isPowerSupply() == 1) {
        // Power supplies are looked up by device name, so a duplicate name is refused.
        if (!powerSupplies_.addDevice(declared.name, device))
            return badMethod("[" + declared.section + "] a second power supply named '" + declared.name + "'");
        Platform::instance()->addRawChannelManager(&powerSupplies_);
    }
    devices_.push_back(std::move(entry));
    return std::nullopt;
}

std::optional<HostError> MethodObjects::addSegment(const ObjectDeclaration& declared, const BrickLibrary& brick,
                                                   std::vector<testkit::SequencedSegment>& list) {
    std::unique_ptr<BaseObject> object, fresh;
    // A class the brick does not describe as a test segment leaves both pointers null and ends in
    // the unknown-class error.
    if (brick.describe(declared.className, BrickDescriptor::kTestSegment)) {
        object = brick.produce(declared.className);
        fresh = brick.produce(declared.className);
    }
    auto* segment = dynamic_cast<BaseTestSegment*>(object.get());
    auto* freshSegment = dynamic_cast<BaseTestSegment*>(fresh.get());
    if (segment == nullptr || freshSegment == nullptr)
        return badMethod(classError(declared.section, declared.className, "a test segment", brick));
    IniStorage written;
    freshSegment->writeConfig(&written);
    // Segments have no host keys, so every key must be one the segment writes itself.
    if (auto problem = checkSettings(declared.section, declared.settings, keyKindsOf(written))) return badMethod(*problem);
    IniStorage storage = storageOf(declared.settings);
    segment->readConfig(&storage);
    if (auto problem = readProblem(declared.section, storage)) return badMethod(*problem);
    // The list holds a raw pointer; ownership stays in `segmentObjects_`, shared by main and
    // post-test segments.
    list.push_back({declared.section, segment});
    segmentObjects_.push_back(std::move(object));
    return std::nullopt;
}

std::optional<HostError> MethodObjects::openPorts() {
    for (const Device& entry : devices_) {
        auto* serial = dynamic_cast<GenericSerialDevice*>(entry.device);
        if (serial == nullptr) continue;
        // The device's own line settings apply; the rate given here is the host's default.
        if (serial->openPort(entry.port, 4800) == 1) continue;
        // The device keeps its reason to itself; opening the port once more
        // here tells it (a port that opens now was refused its settings).
        int error = 0;
        std::string path;
        const auto line = platform::openSerialLine(entry.port, error, &path);
        // If the line opens now, the port itself is reachable and the device's own set-up is
        // blamed.
        std::string reason = line ? std::string("the device could not set up the line")
                                  : platform::serialOpenErrorText(error);
        // A busy port: the user needs to know which program to close.
        if (const std::string holders = platform::describeHoldersOfBusyPort(error, path); !holders.empty())
            reason += ". " + holders;
        // Port "COM3" resolved to "/dev/ttyS2" is shown as "COM3 (/dev/ttyS2)"; an equal or empty
        // path shows the port alone.
        const std::string shown = path.empty() || path == entry.port ? entry.port : entry.port + " (" + path + ")";
        // Ports opened before the failing one stay open until closePorts or the destructor.
        return HostError{kExitNoDevice,
                         "[" + entry.section + "] " + kPortKey + ": cannot open " + shown + ": " + reason};
    }
    return std::nullopt;
}

// The entries carry no ownership: their device pointers are valid only while this object lives.
std::vector<MethodObjects::DeviceEntry> MethodObjects::devices() const {
    std::vector<DeviceEntry> out;
    for (const Device& entry : devices_) out.push_back({entry.section, entry.name, entry.device, entry.channels});
    return out;
}

void MethodObjects::closePorts() {
    for (const Device& entry : devices_)
        if (auto* serial = dynamic_cast<GenericSerialDevice*>(entry.device)) serial->closePort();
}

MethodObjects::~MethodObjects() {
    // Ports close first, while the devices are still registered and alive.
    closePorts();
    Platform::instance()->removeRawChannelManager(&powerSupplies_);
    for (const Device& entry : devices_) {
        Platform::instance()->removeDevice(entry.device);
        powerSupplies_.removeDevice(entry.name);
    }
    // The segment lists hold raw pointers into `segmentObjects_`, so they are cleared before it.
    segments_.clear();
    postTest_.clear();
    segmentObjects_.clear();
    devices_.clear();
}

}  // namespace host
