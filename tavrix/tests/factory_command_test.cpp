// The factory command on a simulated sensor in the same process: a write
// refused part-way through the sequence.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "factory_command.h"
#include "sensor_session.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/wire_protocol.h"
#include "simulator/in_process_line.h"

namespace {

using namespace tavrix;

TEST(FactoryCommand, AWriteRefusedPartWayStopsTheSequenceWithoutTheStore) {
    constexpr unsigned kCom = 12;
    auto model = std::make_shared<simulator::SensorModel>();
    const auto wire = simulator::registerSimulatedPort(kCom, model);
    for (const auto& frame : {sensorlink::programmingModeRequest(),
                              sensorlink::setRequest(sensorlink::field::kSecurityRelease,
                                                     static_cast<int32_t>(sensorlink::kSecurityReleaseCode))})
        model->receive(frame.data(), frame.size());
    const int savesBefore = model->eepromSaves();
    {
        SensorSession session;
        // The reads all pass; from the first write on, the sensor refuses the
        // cycle time. The listener hears the first write's line before the
        // next request goes out.
        session.setLogListener([model](const std::string& line) {
            if (line.find("TX: [Set]") != std::string::npos) {
                simulator::FaultSettings refuse;
                refuse.refusedFields = {sensorlink::field::kCycleTime};
                model->setFaults(refuse);
            }
        });
        ASSERT_TRUE(session.openPort("COM12").ok);
        Options options;
        options.command = Command::Factory;
        options.factory = {true, {{"serial-number", "4711"}}};
        std::ostringstream out, err;
        EXPECT_EQ(runFactory(session, options, out, err), kExitExchangeFailed);
        EXPECT_EQ(err.str(),
                  "tavrix: Error writing field $1C (Cycle Time): refused\n"
                  "tavrix: factory set stopped: the 2 fields before it were written but not stored in the EEPROM user "
                  "space (no write to field 0x44)\n");
    }
    std::vector<uint8_t> sets;
    for (const auto& w : wire.writes())
        if (w.size() == 7 && w[0] == sensorlink::kSetCommand) sets.push_back(w[1]);
    EXPECT_EQ(sets, (std::vector<uint8_t>{0x19, 0x1A, 0x1C}));
    EXPECT_EQ(model->field(0x19), 4711);
    EXPECT_EQ(model->userSpaceField(0x19), 123456);
    EXPECT_EQ(model->eepromSaves(), savesBefore);
    platform::unregisterInProcessPort(kCom);
}

}  // namespace
