/*
 * Turns an output code into device words. The code's first character is 'A' or 'V', the second is
 * a range digit, and a '2' in third place marks a second output. It yields the byte giving both
 * outputs' DAC types and the configuration word for each channel. Codes shorter than three
 * characters, or with an unknown letter or range, give nullopt.
 */
#include "plugin/output_code.h"

#include <cctype>

#include "sensorlink/dac_calibration.h"
#include "sensorlink/output_setup.h"

namespace plugin {
namespace {

using sensorlink::kDac2Inactive;
using sensorlink::kDacCurrent;
using sensorlink::kDacVoltageBipolar;
using sensorlink::kDacVoltageUnipolar;
using sensorlink::kInactive;
using sensorlink::kPosition;
using sensorlink::kVelocityWithDirection;
using sensorlink::kVelocityWithoutDirection;

constexpr std::size_t kShortestOutputCode = 3;

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Output goes in bits 16 and up, function in bits 8 to 15, magnet in the low byte: output 2 with
// magnet 1 gives 0x20000 | function << 8 | 1.
long configurationWord(long output, long function, long magnet) { return output << 16 | function << 8 | magnet; }

}  // namespace

std::optional<int> outputHardwareByte(const std::string& outputCode, bool velocity) {
    if (outputCode.size() < kShortestOutputCode) return std::nullopt;
    // The second output is either not fitted or of the first one's type.
    bool secondActive = outputCode[2] == '2' || velocity;
    int first = 0;
    if (outputCode[0] == 'A') {
        first = kDacCurrent;
    } else if (outputCode[0] == 'V') {
        switch (outputCode[1]) {
            case '0':
            case '1': first = kDacVoltageUnipolar; break;
            case '2':
            case '3': first = kDacVoltageBipolar; break;
            case '6':
            case '7':
            case '8':
            case '9':
                // These ranges always drive both outputs.
                first = kDacVoltageBipolar;
                secondActive = true;
                break;
            default: return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    // The low nibble holds the first output's type, and the high nibble repeats it when the second
    // output is active. "V21" without velocity gives kDacVoltageBipolar | kDac2Inactive; "V7"
    // codes give the bipolar type in both nibbles.
    return first | (secondActive ? first << 4 : kDac2Inactive);
}

std::optional<long> outputConfigurationWord(long channel, const std::string& outputCode, double velocity) {
    // Worked out before the length check, which is harmless because it tests the size itself. A
    // digit in fourth place sets the flag even with velocity 0, so "A401" counts as velocity.
    const bool velocityFlag = velocity > 0.0 || (outputCode.size() > 3 && isDigit(outputCode[3]));
    if (outputCode.size() < kShortestOutputCode) return std::nullopt;
    // Channel 0 is always position on output 1 with magnet 1, for any code of valid length.
    if (channel == 0) return configurationWord(1, kPosition, 1);
    if (channel != 1) return std::nullopt;
    // A fitted second output makes channel 1 position on magnet 2, whatever the velocity flag.
    if (outputCode[2] == '2') return configurationWord(2, kPosition, 2);
    if (!velocityFlag) return configurationWord(2, kInactive, 1);
    const char range = outputCode[1];
    if (outputCode[0] == 'A')
        return configurationWord(2, range == '4' ? kVelocityWithDirection : kVelocityWithoutDirection, 1);
    if (outputCode[0] == 'V')
        return configurationWord(2, range >= '6' && range <= '9' ? kVelocityWithDirection : kVelocityWithoutDirection,
                                 1);
    return std::nullopt;
}

}  // namespace plugin
