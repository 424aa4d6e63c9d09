/*
 * Translates LineSettings into termios flags and applies them to an open terminal descriptor.
 * Every setting is checked first, so an unsupported value gives EINVAL before the device is
 * touched. Then the current attributes are read, made raw, given their framing and speed, written,
 * and read back to check that the speed took effect.
 */
#include "line_termios.h"

#include <termios.h>

#include <cctype>
#include <cerrno>
#include <optional>

namespace platform {
namespace {

// Only these standard rates are accepted; any other, such as 14400, gives EINVAL.
std::optional<speed_t> speedFor(unsigned baud) {
    switch (baud) {
        case 1200: return B1200;
        case 1800: return B1800;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        default: return std::nullopt;
    }
}

std::optional<tcflag_t> characterSizeFor(unsigned dataBits) {
    switch (dataBits) {
        case 5: return CS5;
        case 6: return CS6;
        case 7: return CS7;
        case 8: return CS8;
        default: return std::nullopt;
    }
}

// Case-insensitive, so N, E and O are accepted too.
std::optional<tcflag_t> parityFlagsFor(char parity) {
    switch (std::tolower(static_cast<unsigned char>(parity))) {
        case 'n': return tcflag_t{0};
        case 'e': return tcflag_t{PARENB};
        case 'o': return tcflag_t{PARENB | PARODD};
        default: return std::nullopt;
    }
}

}  // namespace

int applyRawLineSettings(int fd, const LineSettings& settings) {
    const auto speed = speedFor(settings.baud);
    const auto characterSize = characterSizeFor(settings.dataBits);
    const auto parityFlags = parityFlagsFor(settings.parity);
    if (!speed || !characterSize || !parityFlags || (settings.stopBits != 1 && settings.stopBits != 2))
        return EINVAL;

    termios t{};
    if (::tcgetattr(fd, &t) != 0) return errno;
    ::cfmakeraw(&t);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // Clears every framing and flow bit first, so none left by a previous user survives; CMSPAR
    // would select mark or space parity.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= *characterSize | *parityFlags | CLOCAL | CREAD;
    if (settings.stopBits == 2) t.c_cflag |= CSTOPB;
    // A read returns at once with whatever has arrived, possibly nothing.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::cfsetispeed(&t, *speed) != 0 || ::cfsetospeed(&t, *speed) != 0) return errno;
    if (::tcsetattr(fd, TCSANOW, &t) != 0) return errno;

    // tcsetattr reports success when any part of the change took effect; a
    // driver that cannot run at the rate reports the rate it chose instead.
    // (The framing is not compared: a pseudo-terminal, having no wire,
    // always reports 8 data bits without parity.)
    termios applied{};
    if (::tcgetattr(fd, &applied) != 0) return errno;
    if (::cfgetospeed(&applied) != *speed || ::cfgetispeed(&applied) != *speed) return EINVAL;
    return 0;
}

}  // namespace platform
