#pragma once
// Puts a terminal device into the raw mode the serial line uses.
#include "platform/serial_line.h"

namespace platform {

// Applies raw mode with the given speed, parity, data and stop bits, the
// receiver on, modem status lines ignored, no hardware or software flow
// control, and reads that never wait inside the driver (VMIN = VTIME = 0).
// Returns 0, EINVAL for settings the line cannot take, or the errno of the
// failing call.
int applyRawLineSettings(int fd, const LineSettings& settings);

}  // namespace platform
