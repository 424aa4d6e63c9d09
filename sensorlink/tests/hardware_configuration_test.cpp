// The hardware configuration (bits 16-23 of the global configuration) is
// decoded once: each word of the table goes through that decoding, and the
// sensor information, the output setup and the DAC calibration must read
// the same hardware from it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "language/english_strings.h"
#include "sensorlink/dac_calibration.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/output_setup.h"
#include "sensorlink/sensor_info.h"
#include "simulator/sensor_model.h"

using namespace sensorlink;

namespace {

using T = HardwareType;

// englishString can return null, and a std::string cannot be built from a null pointer, so null
// becomes empty text here.
std::string english(int id) {
    const char* s = englishString(id);
    return s ? s : "";
}

// What each reader makes of a word's output.
struct OutputReading {
    T type;
    const char* text;              // the sensor information's cell
    OutputKind kind;               // the output setup's unit
    bool present;                  // the output setup's controls enabled
};

// In the byte at bits 16-23, the low nibble codes output 1 and the high nibble output 2: 1 is not
// fitted, 2 current, 3 unipolar, 4 bipolar, and 0 or 5-15 unknown. So 0x00340000 gives output 1
// bipolar and output 2 unipolar. In this table, a sensor has two outputs of one type, or a known
// output 1 with output 2 not fitted. dac2 is set only when output 2 matches output 1 or is not
// fitted.
TEST(HardwareConfiguration, EveryReaderTakesTheOneDecodingOfAWord) {
    constexpr const char* kCurrent = "Current (20mA)";
    constexpr const char* kUnipolar = "Voltage, Unipolar (+10 VDC)";
    constexpr const char* kBipolar = "Voltage, Bipolar (+/- 10 VDC)";
    constexpr OutputReading current{T::Current, kCurrent, OutputKind::Current, true};
    constexpr OutputReading unipolar{T::VoltageUnipolar, kUnipolar, OutputKind::Voltage, true};
    constexpr OutputReading bipolar{T::VoltageBipolar, kBipolar, OutputKind::Voltage, true};
    // Not fitted and unknown both read None and fall back to the voltage unit, but only not fitted
    // turns off the output setup's controls.
    constexpr OutputReading notFitted{T::NotFitted, "None", OutputKind::Voltage, false};
    constexpr OutputReading unknown{T::Unknown, "None", OutputKind::Voltage, true};
    struct Case {
        const char* name;
        uint32_t word;
        OutputReading output1, output2;
        bool sensor;                     // a sensor can have it
        std::optional<int> dac1, dac2;   // the DAC calibration's list items
    };
    const Case cases[] = {
        {"two current outputs", 0x00224014, current, current, true, kDacCurrent, 0x20},
        {"bits outside 16-23 do not count", 0xAB22C0D4, current, current, true, kDacCurrent, 0x20},
        {"two unipolar voltage outputs", 0x00330000, unipolar, unipolar, true, kDacVoltageUnipolar, 0x30},
        {"two bipolar voltage outputs", 0x00440000, bipolar, bipolar, true, kDacVoltageBipolar, 0x40},
        {"output 2 not fitted", 0x00130000, unipolar, notFitted, true, kDacVoltageUnipolar, kDac2Inactive},
        {"output 1 in the low nibble", 0x00340000, bipolar, unipolar, false, kDacVoltageBipolar, std::nullopt},
        {"a current output beside a voltage output", 0x00320000, current, unipolar, false, kDacCurrent,
         std::nullopt},
        {"output 1 not fitted", 0x00210000, notFitted, current, false, std::nullopt, std::nullopt},
        {"code 0 means nothing", 0x00000000, unknown, unknown, false, std::nullopt, std::nullopt},
        {"codes above 4 mean nothing", 0x00F50000, unknown, unknown, false, std::nullopt, std::nullopt},
        {"output 2 not fitted beside an unknown output 1", 0x00170000, unknown, notFitted, false, std::nullopt,
         kDac2Inactive},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HardwareConfiguration hardware = hardwareConfiguration(c.word);
        EXPECT_EQ(hardware.output1, c.output1.type);
        EXPECT_EQ(hardware.output2, c.output2.type);
        EXPECT_EQ(isSensorHardware(hardware), c.sensor);

        const std::pair<int, OutputReading> outputs[] = {{1, c.output1}, {2, c.output2}};
        for (const auto& [output, reading] : outputs) {
            SCOPED_TRACE("output " + std::to_string(output));
            // Rows 0 and 2 hold the two output types; the label check catches a change in row
            // order before any text is compared.
            const auto& row = info::rows()[output == 1 ? 0 : 2];
            ASSERT_EQ(row.label, output == 1 ? sid::kOutput1HardwareType : sid::kOutput2HardwareType);
            // The row gets the whole word, so the second case also checks that the row ignores
            // bits outside 16-23.
            EXPECT_EQ(row.format(static_cast<int32_t>(c.word), LengthUnit::Millimetres, english), reading.text);
            const OutputHardware setup = outputHardware(c.word, output);
            EXPECT_EQ(setup.kind, reading.kind);
            EXPECT_EQ(setup.present, reading.present);
        }
        // Output 1's setup learns from the same word whether output 2 is absent.
        EXPECT_EQ(outputHardware(c.word, 1).otherOutputAbsent, c.output2.type == T::NotFitted);

        const DacTypes dac = dacTypesOfConfiguration(static_cast<int32_t>(c.word));
        EXPECT_EQ(dac.dac1, c.dac1);
        EXPECT_EQ(dac.dac2, c.dac2);
        // The DAC lists offer the texts the sensor information shows.
        for (const DacTypeItem& item : kDac1TypeItems) {
            if (item.data != c.dac1) continue;
            EXPECT_EQ(english(item.text), c.output1.text);
        }
        for (const DacTypeItem& item : dac2TypeItems(c.dac1)) {
            // dac2's items depend on dac1, and the inactive item has no sensor-information text to
            // match.
            if (item.data != c.dac2 || item.data == kDac2Inactive) continue;
            EXPECT_EQ(english(item.text), c.output2.text);
        }
    }
}

TEST(HardwareConfiguration, TheSimulatedSensorIsOneTheDecodingAccepts) {
    const simulator::SensorModel sensor;
    // The model's global configuration is read as a field and decoded like any other word.
    const auto word = static_cast<uint32_t>(sensor.field(field::kGlobalConfiguration));
    EXPECT_TRUE(isSensorHardware(hardwareConfiguration(word))) << std::hex << word;
    const DacTypes dac = dacTypesOfConfiguration(static_cast<int32_t>(word));
    EXPECT_TRUE(dac.dac1 && dac.dac2) << "the DAC calibration shows both types";
}

}  // namespace
