#pragma once
// "output N show" and "output N set": the output setup view's read, checks,
// questions and writes on the command line, through the same output setup
// code as the view.
#include <ostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "confirmation.h"
#include "exit_codes.h"
#include "sensor_session.h"
#include "sensorlink/output_setup.h"

namespace tavrix {

// One "name: value unit" line per value the view shows, in its order.
std::vector<std::string> outputSetupLines(const sensorlink::OutputSetupReading& reading, sensorlink::LengthUnit unit);

ExitCode runOutput(SensorSession& session, const Options& options, std::ostream& out, std::ostream& err,
                   const Confirmer& confirm);

}  // namespace tavrix
