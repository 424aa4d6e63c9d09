#pragma once
// firmware: the device sends the sensor into its bootloader and downloads a
// firmware image, with bytes and percentage on a progress bar. A download
// cut in the middle leaves the sensor in its bootloader without firmware, so
// the first interrupt lets it finish (saying how long that takes) and only a
// second one gives it up.
#include <ostream>
#include <string>

#include "exit_codes.h"
#include "input_file.h"
#include "platform/interrupt_watch.h"
#include "progress_bar.h"
#include "sensor_session.h"

namespace tavrix {

// `image` (the firmware file's text) has passed sensorlink::checkFirmwareText.
// `interrupted` is asked without waiting at every look at the progress; it
// must report a second interrupt too.
ExitCode runFirmware(SensorSession& session, const InputFile& image, std::ostream& out, std::ostream& err,
                     ProgressBar& progress, const platform::InterruptWait& interrupted);

}  // namespace tavrix
