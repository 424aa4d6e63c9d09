#pragma once
// What a user reads of the sensor information fields, decoded once: string
// ids of the language table and formatted numbers. The views, the setup
// dialog and the command-line tool all show these.
#include <cstdint>
#include <string>

#include "sensorlink/length_unit.h"

namespace sensorlink {

// String ids of the texts the decoder chooses.
namespace sid {
constexpr int kCurrent20mA = 136;
constexpr int kVoltageUnipolar = 137;
constexpr int kVoltageBipolar = 138;
constexpr int kNone = 139;
constexpr int kInactive = 140;
constexpr int kPosition = 141;
constexpr int kVelocityWithDirection = 142;
constexpr int kVelocityWithoutDirection = 143;
constexpr int kMagnet1 = 144;
constexpr int kMagnet2 = 145;
constexpr int kUnknownMagnet = 146;
constexpr int kOneStage = 159;
constexpr int kThreeStages = 160;
constexpr int kSixStages = 161;
}  // namespace sid

// Hardware type of output 1 or 2 from the global configuration field.
int outputHardwareTypeText(uint32_t globalConfiguration, int output);
// Charge pump stages text id, or 0 for an empty cell.
int chargePumpText(uint32_t globalConfiguration);

struct OutputConfigurationText {
    int functionText;      // string id
    int magnetText;        // string id, 0 when the function is inactive (0)
};
OutputConfigurationText outputConfigurationText(uint32_t configuration);

std::string formatSerialOrVersion(int32_t value);              // "%d"
std::string formatLength(int32_t millimetres, LengthUnit unit);  // "%.01f"
std::string formatHex4(int32_t value);                           // "%04X"
// "%01.05f (%04.02f)": microseconds per inch, then wire speed in m/s.
std::string formatGradient(int32_t hundredthsMps);
std::string formatOffset(int32_t micrometres, LengthUnit unit);  // "%.03f"

}  // namespace sensorlink
