#pragma once
// firmware: the device sends the sensor into its bootloader and downloads a
// firmware image, with bytes and percentage on a progress bar.
#include <ostream>
#include <string>

#include "exit_codes.h"
#include "progress_bar.h"
#include "sensor_session.h"

namespace tavrix {

// `file` has passed sensorlink::checkFirmwareFile.
ExitCode runFirmware(SensorSession& session, const std::string& file, std::ostream& out, std::ostream& err,
                     ProgressBar& progress);

}  // namespace tavrix
