#include "in_step_command.h"

#include <optional>
#include <sstream>

#include "sensorlink/in_step_pass.h"

namespace tavrix {

ExitCode runInStep(SensorSession& session, CommandEffect effect, std::ostream& out, std::ostream& err,
                   const InStepCommand& command) {
    const bool onlyReads = effect == CommandEffect::OnlyReads;
    const int passes = onlyReads ? sensorlink::kInStepPasses : 1;
    for (int pass = 1;; ++pass) {
        std::ostringstream heldOut, heldErr;
        const uint64_t before = session.device().outOfStepCount();
        const sensorlink::InStepPass inStep(before);
        const ExitCode code = command(heldOut, heldErr);
        std::optional<sensorlink::RequestResult> check;
        if (code == kExitSuccess) check = session.run(sensorlink::DeviceRequest::confirmInStep());
        const bool held = check && inStep.heldBy(*check);
        const bool foundOutOfStep = session.device().outOfStepCount() != before;
        // A run that reads again may still hold.
        if (!held && foundOutOfStep && pass < passes) continue;
        // What a run read on a line found out of step may be another
        // field's value: it is never printed.
        if (!(onlyReads && foundOutOfStep && !held)) out << heldOut.str();
        err << heldErr.str();
        if (held || code != kExitSuccess) return code;
        if (!foundOutOfStep) {
            // The closing check itself failed (the line lost under it).
            err << "tavrix: the line could not be checked after the command: " << session.failureOf(*check) << "\n";
            return kExitExchangeFailed;
        }
        err << "tavrix: " << sensorlink::kOutOfStepText
            << (onlyReads ? (passes > 1 ? " on every pass: the values read were not trusted\n"
                                        : ": the values read were not trusted\n")
                          : ": the outcome of the command is not confirmed; read the fields to see what the sensor "
                            "holds\n");
        return kExitExchangeFailed;
    }
}

}  // namespace tavrix
