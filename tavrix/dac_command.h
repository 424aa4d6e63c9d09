#pragma once
// dac N min|max|manual-setup|set: the DAC calibration view's actions on the
// command line, through the same DAC calibration code as the view.
#include <ostream>

#include "command_line.h"
#include "confirmation.h"
#include "exit_codes.h"
#include "sensor_session.h"

namespace tavrix {

// manual-setup: asks the view's question before the sensor is touched; a
// question not answered Yes is kExitUsage. The other actions ask nothing.
ExitCode confirmDac(const Options& options, const Confirmer& confirm, std::ostream& err);

// min, max: one write to field 0x48. manual-setup: the view's writes in
// order, then the store. set: reads the hardware configuration and the four
// calibration points, puts DAC N's entries in place of the sensor's, checks
// them as the view does and writes them with the store. A refused entry is
// kExitUsage and nothing is written; a failed write ends the run without
// the store.
ExitCode runDac(SensorSession& session, const Options& options, std::ostream& out, std::ostream& err);

}  // namespace tavrix
