#pragma once
// The one catalogue of the sensor's fields: numbers, names and encodings, and
// the command fields with the values that go with them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sensorlink {

namespace field {
// Output 1; output 2's field is output 1's plus kOutput2Offset.
constexpr uint8_t kStartPos = 0x01;
constexpr uint8_t kEndPos = 0x02;
constexpr uint8_t kScaling = 0x03;
constexpr uint8_t kDacOffset = 0x04;
constexpr uint8_t kDacGain = 0x05;
constexpr uint8_t kDacOutputAtMin = 0x06;
constexpr uint8_t kDacOutputAtMax = 0x07;
constexpr uint8_t kErrorOutputLow = 0x08;
constexpr uint8_t kErrorOutputHigh = 0x09;
constexpr uint8_t kConfiguration = 0x0A;
constexpr uint8_t kErrorOutputGlobal = 0x0B;
constexpr uint8_t kOutput2Offset = 0x0C;

constexpr uint8_t kSerialNumber = 0x19;
constexpr uint8_t kMeasuringLength = 0x1A;
constexpr uint8_t kScalingFactor = 0x1B;  // gradient
constexpr uint8_t kCycleTime = 0x1C;
constexpr uint8_t kGlobalConfiguration = 0x1D;
constexpr uint8_t kOffset = 0x1E;

constexpr uint8_t kProgrammingMode = 0x40;
constexpr uint8_t kSecurityRelease = 0x41;
constexpr uint8_t kSaveFactorySpace = 0x42;
constexpr uint8_t kReloadFactoryDefaults = 0x43;
constexpr uint8_t kSaveUserSpace = 0x44;
constexpr uint8_t kFirmwareVersion = 0x47;
constexpr uint8_t kSetDac = 0x48;
constexpr uint8_t kMagnet1Position = 0x49;
constexpr uint8_t kMagnet2Position = 0x4A;
constexpr uint8_t kEnterBootloader = 0x50;
}  // namespace field

// The code written to the security release, the factory save and the
// enter-bootloader command: four printable ASCII bytes.
constexpr int32_t kSecurityReleaseCode = 0x5A455751;
constexpr int32_t kProgrammingModeValue = 0x50524F47;

enum class FieldKind { Parameter, Command, LiveReading };

enum class FieldEncoding {
    Setpoint,         // micrometres or mm/s x 10, by the output's function
    SetpointScale,    // 2^32 / (span - null)
    DacFraction,      // (output - C0) * 65536 / (C1 - C0)
    DacMilliUnits,    // mV or uA
    OutputConfiguration,
    Decimal,
    Millimetres,
    GradientHundredthsMps,
    CycleTimeHex,
    GlobalConfiguration,
    Micrometres,
    CommandCode,      // fixed value, see CommandField
};

struct FieldInfo {
    uint8_t number;
    const char* name;
    FieldKind kind;
    FieldEncoding encoding;
    bool inBackupSet;
};

// Every field the system uses, by number.
const std::vector<FieldInfo>& fieldCatalogue();
const FieldInfo* findField(uint8_t number);
// How messages name a field: "0x1A (Measuring Length)", or "0x20" for a
// field the catalogue lacks.
std::string describeField(uint8_t number);
// Finds a field by its name; letter case, blanks and punctuation do not
// count ("serial number", "SerialNumber", "Start Pos - Chan 1", "startposchan1").
const FieldInfo* findFieldByName(const std::string& name);

struct CommandField {
    uint8_t number;
    int32_t value;        // the value that always goes with the command
    uint32_t replyTimeMs; // the reply time allowed
};
const std::vector<CommandField>& commandFields();
std::optional<CommandField> findCommandField(uint8_t number);

// The fields of a parameter backup, in backup order.
const std::vector<uint8_t>& backupFieldSet();

}  // namespace sensorlink
