/*
 * Carries out factory-reset and factory-store; the two differ only in the question asked, the
 * access code check and the command write that storing() selects. The confirm step runs before any
 * exchange and can stop the run with kExitUsage. The run step then sends one write and reports its
 * outcome.
 */
#include "factory_defaults_command.h"

#include "exchange_failure.h"
#include "language_text.h"
#include "sensorlink/factory_defaults.h"

namespace tavrix {
namespace {

namespace sid = sensorlink::factory_defaults_sid;

bool storing(const Options& options) { return options.command == Command::FactoryStore; }

}  // namespace

ExitCode confirmFactoryDefaultsCommand(const Options& options, const Confirmer& confirm, std::ostream& err) {
    // The program asks its question first and only then for the code.
    const int question = storing(options) ? sid::kStoreQuestion : sid::kResetQuestion;
    // Without a Yes, the code is never checked and nothing is written.
    if (!confirmed(languageText(question), options.yes, confirm, err)) return kExitUsage;
    // Only factory-store needs the access code; factory-reset goes on once its question is
    // answered.
    if (storing(options) && !sensorlink::accessCodeMatches(options.accessCode, sensorlink::kStoreFactoryDefaultsCode)) {
        err << "tavrix: " << languageText(sid::kWrongPassword) << " Nothing was written.\n";
        return kExitUsage;
    }
    return kExitSuccess;
}

ExitCode runFactoryDefaultsCommand(SensorSession& session, const Options& options, std::ostream& out,
                                   std::ostream& err) {
    // The field and the value to write both come from the chosen command constant.
    const sensorlink::FactoryCommandWrite command =
        storing(options) ? sensorlink::kStoreAsFactoryDefaults : sensorlink::kResetToFactoryDefaults;
    // The command's reply time is the field's own (the EEPROM's save time).
    const ExchangeResult result = session.write(command.field, command.value);
    // On failure the message names the command's field, and the success line is not printed.
    if (!result.ok) {
        reportExchangeFailure(err, "writing", command.field, result.failure);
        return kExitExchangeFailed;
    }
    out << (storing(options) ? "factory-store: the present parameters are the sensor's factory defaults now\n"
                             : "factory-reset: the sensor reloaded its factory default parameters\n");
    return kExitSuccess;
}

}  // namespace tavrix
