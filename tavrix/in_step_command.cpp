#include "in_step_command.h"

#include <sstream>

#include "sensorlink/in_step_pass.h"

namespace tavrix {

ExitCode runInStep(SensorSession& session, CommandEffect effect, std::ostream& out, std::ostream& err,
                   const std::function<ExitCode(std::ostream& out)>& command) {
    const int passes = effect == CommandEffect::OnlyReads ? sensorlink::kInStepPasses : 1;
    for (int pass = 1;; ++pass) {
        std::ostringstream held;
        const sensorlink::InStepPass inStep(session.device().outOfStepCount());
        const ExitCode code = command(held);
        // A failed command has said why; what it printed before stands as it is.
        if (code != kExitSuccess || inStep.heldBy(session.run(sensorlink::DeviceRequest::confirmInStep()))) {
            out << held.str();
            return code;
        }
        if (pass < passes) continue;
        err << "tavrix: " << sensorlink::kOutOfStepText
            << (effect == CommandEffect::OnlyReads
                    ? (passes > 1 ? " on every pass: the values read were not trusted\n"
                                  : ": the values read were not trusted\n")
                    : ": the outcome of the command is not confirmed; read the fields to see what the sensor holds\n");
        return kExitExchangeFailed;
    }
}

}  // namespace tavrix
