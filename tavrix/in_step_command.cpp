#include "in_step_command.h"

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
        const bool held =
            code == kExitSuccess && inStep.heldBy(session.run(sensorlink::DeviceRequest::confirmInStep()));
        const bool foundOutOfStep = session.device().outOfStepCount() != before;
        // A run that read again may still hold; what a run that did not
        // hold read may be another field's value and is never printed.
        if (!held && foundOutOfStep && pass < passes) continue;
        if (held || !onlyReads) out << heldOut.str();
        err << heldErr.str();
        if (held || code != kExitSuccess) return code;
        err << "tavrix: " << sensorlink::kOutOfStepText
            << (onlyReads ? (passes > 1 ? " on every pass: the values read were not trusted\n"
                                        : ": the values read were not trusted\n")
                          : ": the outcome of the command is not confirmed; read the fields to see what the sensor "
                            "holds\n");
        return kExitExchangeFailed;
    }
}

}  // namespace tavrix
