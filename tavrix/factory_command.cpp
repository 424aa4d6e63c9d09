/*
 * Parses, confirms and runs the factory command, which reads the sensor's factory parameter fields
 * step by step into a FactoryParams and either prints its rows or enters the requested values and
 * writes every step back. parseFactoryArguments replays each NAME VALUE pair on a scratch
 * FactoryParams built with the same length unit, so an unknown name, a repeated name or a bad
 * value stops with a message before any exchange. confirmFactory then asks about the gradient.
 * runFactory reads all steps, enters the same pairs on the values as read, hands every step's
 * field to writeAndStore, and lists each row with its earlier text where that changed.
 */
#include "factory_arguments.h"
#include "factory_command.h"

#include "language_text.h"
#include "plausibility_questions.h"
#include "platform/text_format.h"
#include "sensorlink/echoed_argument.h"
#include "sensorlink/factory_params.h"
#include "sensorlink/field_catalogue.h"
#include "write_and_store.h"

namespace tavrix {
namespace {

namespace fp = sensorlink::factory;

// Every FactoryParams in this file is built this way, so the scratch check and the sensor run
// resolve names and texts the same way.
fp::FactoryParams makeParams(sensorlink::LengthUnit unit) { return fp::FactoryParams(unit, languageText); }

// "tavrix: Error writing field $1C (Cycle Time): refused", the view's status
// line with the field's name and what happened.
void reportFailure(std::ostream& err, Exchange exchange, uint8_t field, const std::string& failure,
                   const std::string& more = "") {
    // The status text depends on the direction of the exchange; formatTextOf puts the field number
    // into it, a field absent from the catalogue is named "?", and `more` is appended after the
    // failure.
    const int textId = exchange == Exchange::Read ? fp::sid::kErrorReadingField : fp::sid::kErrorWritingField;
    const sensorlink::FieldInfo* info = sensorlink::findField(field);
    err << "tavrix: " << platform::formatTextOf(languageText(textId), field) << " (" << (info ? info->name : "?")
        << "): " << failure << more << "\n";
}

// "Cycle Time: 1F40", "Length: 1000.000 mm": a row as the view shows it.
std::string rowLine(const fp::FactoryParams& params, int row) {
    // A row whose unit text is empty gets no trailing space after its value.
    const std::string unit = languageText(fp::unitText(row, params.lengthUnit()));
    return languageText(fp::labelText(row)) + ": " + params.text(row) + (unit.empty() ? "" : " " + unit);
}

}  // namespace

std::optional<std::string> parseFactoryArguments(const std::vector<std::string>& args, sensorlink::LengthUnit unit,
                                                 FactoryRequest& request) {
    // Empty arguments are refused, and "show" must stand alone.
    if (args.empty()) return std::string("factory needs 'show' or 'set NAME VALUE...'");
    if (args.front() == "show") {
        if (args.size() > 1) return "factory show takes no arguments (got " + sensorlink::echoedArgument(args[1]) + ")";
        return std::nullopt;
    }
    if (args.front() != "set")
        return "factory needs 'show' or 'set NAME VALUE...', not " + sensorlink::echoedArgument(args.front());
    // After "set" the word count must be odd and at least 3: "set A 1" is 3 words and "set A 1 B
    // 2" is 5, while an even count leaves a name without a value.
    if (args.size() < 3 || args.size() % 2 == 0) return std::string("factory set needs NAME VALUE pairs");
    request.set = true;
    // The entries are checked on parameters of their own, so that a bad one
    // is refused before the sensor is touched.
    fp::FactoryParams scratch = makeParams(unit);
    // Indexed by row and holding the spelling the user gave, so that a repeat can be reported with
    // both spellings; an empty string means the row is not named yet.
    std::vector<std::string> namedAs(fp::kRowCount);  // each row's name as given
    for (std::size_t i = 1; i + 1 < args.size(); i += 2) {
        // A negative row means an unknown name, and the message lists every row's label in row
        // order.
        const int row = scratch.rowByName(args[i]);
        if (row < 0) {
            std::string names;
            for (int r = 0; r < fp::kRowCount; ++r) names += (r ? ", " : "") + languageText(fp::labelText(r));
            return "unknown factory parameter " + sensorlink::echoedArgument(args[i]) + ": one of " + names;
        }
        // Which of two values the user meant cannot be told.
        std::string& given = namedAs[static_cast<std::size_t>(row)];
        if (!given.empty())
            return "factory set names " + languageText(fp::labelText(row)) + " twice (" +
                   sensorlink::echoedArgument(given) + " and " + sensorlink::echoedArgument(args[i]) +
                   "): give each parameter once";
        given = args[i];
        // Entering on the scratch set applies each entry's effects in order, so a later value is
        // checked against the earlier ones, as the sensor run will enter them.
        if (auto problem = scratch.enter(row, args[i + 1])) return *problem;
        // Only pairs that passed are kept, in argument order, for runFactory to replay.
        request.entries.emplace_back(args[i], args[i + 1]);
    }
    return std::nullopt;
}

ExitCode confirmFactory(const Options& options, const Confirmer& confirm, std::ostream& err) {
    // show has nothing to confirm.
    if (!options.factory.set) return kExitSuccess;
    const auto question = gradientQuestion(options.factory, options.lengthUnit);
    // No question means nothing needs asking; a question not answered Yes stops the run with
    // kExitUsage.
    return !question || confirmed(*question, options.yes, confirm, err) ? kExitSuccess : kExitUsage;
}

ExitCode runFactory(SensorSession& session, const Options& options, std::ostream& out, std::ostream& err) {
    fp::FactoryParams params = makeParams(options.lengthUnit);
    // All steps are read even for set, because valueToWrite and the "was" notes depend on the
    // sensor's current values. A read failure ends the run before any write, and for set the extra
    // text says so.
    for (int step = 0; step < fp::kSteps; ++step) {
        const uint8_t field = fp::fieldOfStep(step);
        const ExchangeResult result = session.read(field);
        if (!result.ok) {
            reportFailure(err, Exchange::Read, field, result.failure,
                          options.factory.set ? "; nothing was written" : "");
            return kExitExchangeFailed;
        }
        params.decode(step, result.value);
    }
    if (!options.factory.set) {
        for (int row = 0; row < fp::kRowCount; ++row) out << rowLine(params, row) << "\n";
        return kExitSuccess;
    }
    // A copy of the values as read, kept for the "was" notes after the write.
    const fp::FactoryParams before = params;
    for (const auto& [name, value] : options.factory.entries) {
        // The entries passed the scratch check but are entered again on the sensor's own values; a
        // problem found now still ends with kExitUsage, before anything is written.
        if (auto problem = params.enter(params.rowByName(name), value)) {
            err << "tavrix: " << *problem << "\n";
            return kExitUsage;
        }
    }
    std::vector<sensorlink::FieldWrite> writes;
    // Every step's field is written, changed or not, in step order.
    for (int step = 0; step < fp::kSteps; ++step) writes.push_back({fp::fieldOfStep(step), params.valueToWrite(step)});
    const auto outcome = writeAndStore(session, writes, options.readBack);
    const auto failureLine = [](std::ostream& e, Exchange exchange, uint8_t field, const std::string& failure) {
        reportFailure(e, exchange, field, failure);
    };
    // Any code other than success ends the run here; failureLine is passed so that failure lines
    // use this file's field wording.
    if (const ExitCode written = reportWriteAndStore(outcome, "factory set", session, err, failureLine);
        written != kExitSuccess)
        return written;
    // What was written, as factory show would show it now, each row that
    // changed with what the sensor held before.
    fp::FactoryParams written = makeParams(options.lengthUnit);
    // The listing is decoded from the values that were sent, with no further read of the sensor.
    for (int step = 0; step < fp::kSteps; ++step) written.decode(step, writes[static_cast<std::size_t>(step)].value);
    out << "factory set: " << outcome.fieldsWritten << " fields written and stored in the EEPROM user space:\n";
    for (int row = 0; row < fp::kRowCount; ++row) {
        out << "  " << rowLine(written, row);
        // Rows are compared by their shown text, so a change too small to alter that text gets no
        // "was" note.
        if (written.text(row) != before.text(row)) out << " (was " << before.text(row) << ")";
        out << "\n";
    }
    return kExitSuccess;
}

}  // namespace tavrix
