#pragma once
// factory-reset and factory-store: the Factory menu's commands on the
// sensor's factory parameter set, with the field setup program's questions,
// its access code check and its command writes.
#include <ostream>

#include "command_line.h"
#include "confirmation.h"
#include "exit_codes.h"
#include "sensor_session.h"

namespace tavrix {

// Asks the command's question, then (factory-store) checks the access code,
// before the sensor is touched: a question not answered Yes or a wrong code
// is kExitUsage, and nothing is written.
ExitCode confirmFactoryDefaultsCommand(const Options& options, const Confirmer& confirm, std::ostream& err);

// Writes the command field with the long reply time of the factory commands.
ExitCode runFactoryDefaultsCommand(SensorSession& session, const Options& options, std::ostream& out,
                                   std::ostream& err);

}  // namespace tavrix
