#pragma once
// backup and restore: the sensor's 27 parameter fields copied to or from a
// backup file by the backup and restore engine, with the engine's steps on a
// progress bar and a clean end when the user interrupts.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "exit_codes.h"
#include "input_file.h"
#include "platform/interrupt_watch.h"
#include "progress_bar.h"
#include "sensor_session.h"

namespace tavrix {

// Reads the fields into `file` (replaced only when all were read).
ExitCode runBackup(SensorSession& session, const std::string& file, std::ostream& out, std::ostream& err,
                   ProgressBar& progress, const platform::InterruptWait& interrupted);
// Writes the fields of `file` (the backup file as read, once, and checked)
// to the sensor, then stores them in its EEPROM user space. The fields of `keepFromSensor` (those the file lacks) are read
// from the sensor first, so that they are written back unchanged; if one
// cannot be read, nothing is written.
ExitCode runRestore(SensorSession& session, const InputFile& file, const std::vector<uint8_t>& keepFromSensor,
                    std::ostream& out, std::ostream& err, ProgressBar& progress, const platform::InterruptWait& interrupted);

}  // namespace tavrix
