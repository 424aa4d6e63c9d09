#include "plugin/output_code.h"

#include <cctype>

namespace plugin {
namespace {

// Hardware types of an output.
constexpr int kHardwareInactive = 1;
constexpr int kHardwareCurrent = 2;
constexpr int kHardwareVoltageUnipolar = 3;
constexpr int kHardwareVoltageBipolar = 4;

// Output functions.
constexpr long kFunctionInactive = 0;
constexpr long kFunctionPosition = 1;
constexpr long kFunctionVelocityWithDirection = 2;
constexpr long kFunctionVelocity = 3;

constexpr std::size_t kShortestOutputCode = 3;

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

long configurationWord(long output, long function, long magnet) { return output << 16 | function << 8 | magnet; }

}  // namespace

std::optional<int> outputHardwareByte(const std::string& outputCode, bool velocity) {
    if (outputCode.size() < kShortestOutputCode) return std::nullopt;
    const bool secondActive = outputCode[2] == '2' || velocity;
    int first = 0;
    int second = 0;
    if (outputCode[0] == 'A') {
        first = kHardwareCurrent;
        second = secondActive ? kHardwareCurrent : kHardwareInactive;
    } else if (outputCode[0] == 'V') {
        switch (outputCode[1]) {
            case '0':
            case '1':
                first = kHardwareVoltageUnipolar;
                second = secondActive ? kHardwareVoltageUnipolar : kHardwareInactive;
                break;
            case '2':
            case '3':
                first = kHardwareVoltageBipolar;
                second = secondActive ? kHardwareVoltageBipolar : kHardwareInactive;
                break;
            case '6':
            case '7':
            case '8':
            case '9':
                // These ranges always drive both outputs.
                first = kHardwareVoltageBipolar;
                second = kHardwareVoltageBipolar;
                break;
            default:
                return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    return first | second << 4;
}

std::optional<long> outputConfigurationWord(long channel, const std::string& outputCode, double velocity) {
    const bool velocityFlag = velocity > 0.0 || (outputCode.size() > 3 && isDigit(outputCode[3]));
    if (outputCode.size() < kShortestOutputCode) return std::nullopt;
    if (channel == 0) return configurationWord(1, kFunctionPosition, 1);
    if (channel != 1) return std::nullopt;
    if (outputCode[2] == '2') return configurationWord(2, kFunctionPosition, 2);
    if (!velocityFlag) return configurationWord(2, kFunctionInactive, 1);
    const char range = outputCode[1];
    if (outputCode[0] == 'A')
        return configurationWord(2, range == '4' ? kFunctionVelocityWithDirection : kFunctionVelocity, 1);
    if (outputCode[0] == 'V')
        return configurationWord(2, range >= '6' && range <= '9' ? kFunctionVelocityWithDirection : kFunctionVelocity,
                                 1);
    return std::nullopt;
}

}  // namespace plugin
