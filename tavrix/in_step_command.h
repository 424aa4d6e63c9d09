#pragma once
// A command whose output rests on the sensor's replies stands only when the
// line stayed in step while it ran (sensorlink/in_step_pass.h): its output
// is held back until a closing quiet check of the line has succeeded with no
// out-of-step finding meanwhile. A command that only reads then runs once
// more; one that writes fails with a word that its outcome is not confirmed.
#include <functional>
#include <ostream>

#include "exit_codes.h"
#include "sensor_session.h"

namespace tavrix {

enum class CommandEffect { OnlyReads, Writes };

ExitCode runInStep(SensorSession& session, CommandEffect effect, std::ostream& out, std::ostream& err,
                   const std::function<ExitCode(std::ostream& out)>& command);

}  // namespace tavrix
