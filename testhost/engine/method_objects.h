#pragma once
// The objects of one method, made from its plan: every device (the brick's
// through ProduceObject; power supplies from devkit by run-time class name,
// since the brick does not make them) and every segment (through
// ProduceObject), each configured by its own readConfig from its section.
//
// While the objects live, every device is registered in the Platform and
// every power supply also in a raw channel manager (under the device's name),
// where the segments look for them. The destructor closes the ports, takes
// everything out again and deletes it.
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "brick_library.h"
#include "devkit/base_device.h"
#include "devkit/raw_channel_manager.h"
#include "host_exit.h"
#include "method_plan.h"
#include "testkit/segment_sequencer.h"

namespace host {

class MethodObjects {
public:
    // The objects, or kExitBadMethod naming the section and key: a class
    // neither the brick nor devkit offers (as a device, or as a segment), a
    // key the object does not keep, a bad number, a serial device without
    // its Port, a power supply whose settings it refuses.
    static std::variant<std::unique_ptr<MethodObjects>, HostError> build(const MethodPlan& plan,
                                                                         const BrickLibrary& brick);
    ~MethodObjects();
    MethodObjects(const MethodObjects&) = delete;
    MethodObjects& operator=(const MethodObjects&) = delete;

    // Opens every serial device's port through its own openPort; the first
    // that fails gives kExitNoDevice naming the section, the port and why.
    std::optional<HostError> openPorts();
    void closePorts();

    struct DeviceEntry {
        std::string section;
        std::string name;
        BaseDevice* device = nullptr;
        long channels = 0;  // the values it offers (its descriptor's "numberofchannels")
    };
    // The devices in the file's order.
    std::vector<DeviceEntry> devices() const;

    const std::vector<testkit::SequencedSegment>& segments() const { return segments_; }
    const std::vector<testkit::SequencedSegment>& postTest() const { return postTest_; }

    // The key of a serial device's section that names its port.
    static constexpr const char* kPortKey = "Port";

private:
    MethodObjects() = default;
    struct Device {
        std::string section;
        std::string name;
        std::string port;  // serial devices only
        std::unique_ptr<BaseObject> object;
        BaseDevice* device = nullptr;
        long channels = 0;
    };
    std::optional<HostError> addDevice(const DeviceDeclaration& declared, const BrickLibrary& brick);
    std::optional<HostError> addSegment(const ObjectDeclaration& declared, const BrickLibrary& brick,
                                        std::vector<testkit::SequencedSegment>& list);

    std::vector<Device> devices_;
    RawChannelManager powerSupplies_;
    std::vector<std::unique_ptr<BaseObject>> segmentObjects_;
    std::vector<testkit::SequencedSegment> segments_;
    std::vector<testkit::SequencedSegment> postTest_;
};

}  // namespace host
