#pragma once
// The commands that read and write fields: read, write, save.
#include <ostream>

#include "command_line.h"
#include "exit_codes.h"
#include "sensor_session.h"

namespace tavrix {

// Prints "FF:VVVVVVVV" per field, in the order given; stops at the first failure.
ExitCode runRead(SensorSession& session, const Options& options, std::ostream& out, std::ostream& err);
// Writes the pairs in the order given; stops at the first failure.
ExitCode runWrite(SensorSession& session, const Options& options, std::ostream& err);
// Stores the parameters in the sensor's EEPROM user space (0 to field 0x44).
ExitCode runSave(SensorSession& session, std::ostream& err);

}  // namespace tavrix
