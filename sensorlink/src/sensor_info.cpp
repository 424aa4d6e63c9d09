#include "format_text.h"
#include "sensorlink/sensor_info.h"

#include <cstdio>

namespace sensorlink {
namespace {
int hardwareTypeText(uint32_t code) {
    switch (code) {
        case 2: return sid::kCurrent20mA;
        case 3: return sid::kVoltageUnipolar;
        case 4: return sid::kVoltageBipolar;
        default: return sid::kNone;
    }
}

}  // namespace

int outputHardwareTypeText(uint32_t globalConfiguration, int output) {
    const int shift = output == 2 ? 20 : 16;
    return hardwareTypeText((globalConfiguration >> shift) & 0xF);
}

int chargePumpText(uint32_t globalConfiguration) {
    switch ((globalConfiguration >> 8) & 0xFF) {
        case 0x40: return sid::kOneStage;
        case 0x80: return sid::kThreeStages;
        case 0xC0: return sid::kSixStages;
        default: return 0;
    }
}

OutputConfigurationText outputConfigurationText(uint32_t configuration) {
    const uint32_t function = (configuration >> 8) & 0xFF;
    const uint32_t magnet = configuration & 0xFF;
    OutputConfigurationText t{};
    switch (function) {
        case 1: t.functionText = sid::kPosition; break;
        case 2: t.functionText = sid::kVelocityWithDirection; break;
        case 3: t.functionText = sid::kVelocityWithoutDirection; break;
        default: t.functionText = sid::kInactive; break;
    }
    if (function != 0)
        t.magnetText = magnet == 1 ? sid::kMagnet1 : magnet == 2 ? sid::kMagnet2 : sid::kUnknownMagnet;
    return t;
}

std::string formatSerialOrVersion(int32_t value) { return formatText("%d", value); }

std::string formatLength(int32_t millimetres, LengthUnit unit) {
    return formatText("%.01f", millimetresInUnit(millimetres, unit));
}

std::string formatHex4(int32_t value) { return formatText("%04X", static_cast<unsigned>(value)); }

std::string formatGradient(int32_t hundredthsMps) {
    const double speed = hundredthsMps * 0.01;
    const double microsecondsPerInch = kMicrometresPerInch / speed;
    return formatText("%01.05f (%04.02f)", microsecondsPerInch, speed);
}

std::string formatOffset(int32_t micrometres, LengthUnit unit) {
    return formatText("%.03f", millimetresInUnit(micrometres * 0.001, unit));
}

}  // namespace sensorlink
