#pragma once
// The factory command: the sensor's factory parameters shown, or set and
// stored, with the rows, conversions and write order of the field setup
// program's factory parameters view.
#include <ostream>

#include "command_line.h"
#include "confirmation.h"
#include "exit_codes.h"
#include "sensor_session.h"

namespace tavrix {

// set: asks before the sensor is touched about a gradient that no real
// sensor has (plausibility_questions.h); a question not answered Yes is
// kExitUsage. show asks nothing.
ExitCode confirmFactory(const Options& options, const Confirmer& confirm, std::ostream& err);

// show: one "name: value unit" line per row. set: reads the six fields,
// enters the request's values, writes the six fields in order and then
// stores them (0 to field 0x44); a failed write ends the run without the
// store.
ExitCode runFactory(SensorSession& session, const Options& options, std::ostream& out, std::ostream& err);

}  // namespace tavrix
