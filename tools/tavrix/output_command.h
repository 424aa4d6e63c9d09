#pragma once
// "output N show" and "output N set": the output setup view's read, checks,
// questions and writes on the command line, through the same output setup
// code as the view.
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "exit_codes.h"
#include "sensor_session.h"
#include "sensorlink/output_setup.h"

namespace tavrix {

// Asks a Yes/No question: true for Yes, false for No, nothing when there is
// no one to ask.
using Confirmer = std::function<std::optional<bool>(const std::string& question)>;
// Asks on standard input and `prompt` when standard input is a terminal.
Confirmer terminalConfirmer(std::ostream& prompt);

// One "name: value unit" line per value the view shows, in its order.
std::vector<std::string> outputSetupLines(const sensorlink::OutputSetupReading& reading, sensorlink::LengthUnit unit);

ExitCode runOutput(SensorSession& session, const Options& options, std::ostream& out, std::ostream& err,
                   const Confirmer& confirm);

}  // namespace tavrix
