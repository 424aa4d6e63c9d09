#pragma once
// A command whose output rests on the sensor's replies stands only when the
// line stayed in step while it ran (sensorlink/in_step_pass.h): its output
// is held back until a closing quiet check of the line has succeeded with no
// out-of-step finding meanwhile. A command that only reads runs once more
// when the line was found out of step (its first pass's messages are
// dropped), and never prints what it read on a line found out of step; one
// that writes fails with a word that its outcome is not confirmed.
#include <functional>
#include <ostream>

#include "exit_codes.h"
#include "sensor_session.h"

namespace tavrix {

enum class CommandEffect { OnlyReads, Writes };

// The command writes its output to `out` and its messages to `err`, both held.
using InStepCommand = std::function<ExitCode(std::ostream& out, std::ostream& err)>;

ExitCode runInStep(SensorSession& session, CommandEffect effect, std::ostream& out, std::ostream& err,
                   const InStepCommand& command);

}  // namespace tavrix
