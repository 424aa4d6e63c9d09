// What the sensor does with a Get or Set frame in measuring and programming
// mode, and how the configured faults change its reply.
#include "simulator/sensor_model.h"

namespace simulator {
namespace {

// The first byte of a frame picks Set or Get: this byte means Set, and any other byte is answered
// as a Get with the value taken as 0.
constexpr uint8_t kSetRequest = 0x57;  // 'W'
// For fields listed with --malformed, shapeReplyLocked writes this byte over the reply's last
// byte, which is normally kTerminator.
constexpr uint8_t kMalformedTerminator = 0x0A;

// Command fields.
constexpr uint8_t kProgrammingMode = 0x40;
constexpr uint8_t kSecurityRelease = 0x41;
constexpr uint8_t kSaveFactorySpace = 0x42;
constexpr uint8_t kReloadFactory = 0x43;
constexpr uint8_t kSaveUserSpace = 0x44;
constexpr uint8_t kSetDac = 0x48;
constexpr uint8_t kEnterBootloader = 0x50;
// Live readings, never written.
constexpr uint8_t kMagnet1 = 0x49;
constexpr uint8_t kMagnet2 = 0x4A;

// Only these five numbers go to runCommandLocked. Programming mode and security release are
// handled before the release check, and the two magnet readings are always refused.
bool isCommand(uint8_t number) {
    switch (number) {
        case kSaveFactorySpace:
        case kReloadFactory:
        case kSaveUserSpace:
        case kSetDac:
        case kEnterBootloader:
            return true;
        default:
            return false;
    }
}

// Reads frame[at] to frame[at + 3] with the most significant byte first, so 00 00 03 E8 gives
// 1000.
uint32_t bigEndianValue(const std::vector<uint8_t>& frame, std::size_t at) {
    return (uint32_t{frame[at]} << 24) | (uint32_t{frame[at + 1]} << 16) | (uint32_t{frame[at + 2]} << 8) |
           uint32_t{frame[at + 3]};
}

// Two-byte acknowledgement and refusal replies; the short fault in shapeReplyLocked cuts them to
// one byte.
std::vector<uint8_t> ack() { return {SensorModel::kAck, SensorModel::kTerminator}; }
std::vector<uint8_t> nak() { return {SensorModel::kNak, SensorModel::kTerminator}; }

}  // namespace

// The checks run in a fixed order. Frames not ending in kTerminator are dropped, and programming
// requests are counted next, so the count also includes requests that silence leaves unanswered.
// Then silence, measuring mode and refusal are checked, and only then is the request carried out.
std::vector<Reply> SensorModel::handleFrameLocked(const std::vector<uint8_t>& frame) {
    if (frame.back() != kTerminator) return {};
    const bool isSet = frame.front() == kSetRequest;
    const uint8_t number = frame[1];
    const uint32_t value = isSet ? bigEndianValue(frame, 2) : 0;
    const bool programmingRequest = isSet && number == kProgrammingMode && value == kProgrammingValue;
    if (programmingRequest) ++programmingRequests_;

    // A silent sensor did not hear the request; a refused one is turned down
    // before it does anything.
    if (faults_.silent || faults_.silentFields.count(number)) return {};
    // In measuring mode only the programming-mode request is answered.
    if (!programming_ && !programmingRequest) return {};
    // A negative refusalsLeft refuses without limit, a positive one counts down, and 0 ends
    // refusing: with 2, the first two requests get a NAK and the third is answered normally.
    if (faults_.refusedFields.count(number) && faults_.refusalsLeft != 0) {
        if (faults_.refusalsLeft > 0) --faults_.refusalsLeft;
        return shapeReplyLocked(number, nak());
    }

    return shapeReplyLocked(number, isSet ? answerSetLocked(number, value) : answerGetLocked(number));
}

// The stored int32 goes out as its two's-complement bits, most significant first (-1 gives FF FF
// FF FF), in a 6-byte reply; that length is what the short fault tests for.
std::vector<uint8_t> SensorModel::answerGetLocked(uint8_t number) const {
    const auto v = static_cast<uint32_t>(readFieldLocked(number));
    return {kAck, static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v), kTerminator};
}

// Programming mode and security release are taken without a release, but the magnets are refused
// even after one. Every other write needs released_, and fields listed with --keep are
// acknowledged without being stored.
std::vector<uint8_t> SensorModel::answerSetLocked(uint8_t number, uint32_t value) {
    if (number == kProgrammingMode) {
        if (value != kProgrammingValue) return nak();
        programming_ = true;
        return ack();
    }
    if (number == kSecurityRelease) {
        if (value != kSecurityCode) return nak();
        released_ = true;
        return ack();
    }
    if (number == kMagnet1 || number == kMagnet2) return nak();
    if (!released_) return nak();
    if (isCommand(number)) return runCommandLocked(number, value);
    if (faults_.keptFields.count(number)) return ack();
    live_[number] = static_cast<int32_t>(value);
    return ack();
}

// The EEPROM commands, the DAC drive and the bootloader change what the
// sensor keeps or runs, so they are write protected like the parameters: the
// caller has checked the security release.
std::vector<uint8_t> SensorModel::runCommandLocked(uint8_t number, uint32_t value) {
    // Saving the factory space and entering the bootloader need kSecurityCode as the value, while
    // reload and user save need 0. Any other value gets a NAK.
    switch (number) {
        case kSaveFactorySpace:
            if (value != kSecurityCode) return nak();
            factory_ = live_;
            return ack();
        case kReloadFactory:
            if (value != 0) return nak();
            live_ = factory_;
            return ack();
        case kSaveUserSpace:
            if (value != 0) return nak();
            user_ = live_;
            ++eepromSaves_;
            return ack();
        case kSetDac: {
            // The upper 16 bits pick output 1 or 2, so 0x00020100 selects output 2; the whole
            // value, low half included, is stored.
            const uint32_t output = value >> 16;
            if (output != 1 && output != 2) return nak();
            lastSetDac_ = static_cast<int32_t>(value);
            return ack();
        }
        case kEnterBootloader:
            if (value != kSecurityCode) return nak();
            bootloaderRequested_ = true;
            // Without bootloaderAtOnce_ only the request is recorded. In both cases the
            // acknowledgement is still returned after the switch.
            if (bootloaderAtOnce_) {
                enterBootloaderLocked();
                bootloaderStartedAtOnce_ = true;
            }
            return ack();
        default:
            return nak();
    }
}

// The faults are applied in this order: the terminator is replaced first, then the reply is cut
// short, so a malformed short reply loses the replaced byte. A 6-byte value reply keeps 3 bytes
// (the acknowledgement and two value bytes) and any other reply keeps 1. An empty delayedFields
// delays every reply. A repeat is sent repeatAfterMs after the first copy, so bytes is copied
// rather than moved.
std::vector<Reply> SensorModel::shapeReplyLocked(uint8_t number, std::vector<uint8_t> bytes) const {
    if (faults_.malformedFields.count(number)) bytes.back() = kMalformedTerminator;
    if (faults_.shortFields.count(number)) bytes.resize(bytes.size() == 6 ? 3 : 1);
    const bool delayed = faults_.delayedFields.empty() || faults_.delayedFields.count(number) != 0;
    const int delayMs = delayed ? faults_.replyDelayMs : 0;
    if (faults_.repeatedFields.count(number) == 0) return {Reply{std::move(bytes), delayMs}};
    return {Reply{bytes, delayMs}, Reply{bytes, delayMs + faults_.repeatAfterMs}};
}

}  // namespace simulator
