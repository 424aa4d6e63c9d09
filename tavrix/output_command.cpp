/*
 * Runs "output N show" and "output N set" against the sensor. runOutput first reads every step of
 * the output's setup into one reading, which feeds both the printed lines and the write sequence,
 * so a set always reads before it writes. For set, it then builds the view's entries from the
 * options and has sensorlink check them. It asks the check's questions and then the setpoint
 * questions, and finally writes and stores. A failed read, missing hardware, a refusal or a
 * declined question each return before writeAndStore, so nothing is written in those cases.
 */
#include "output_command.h"

#include "devkit/platform_services.h"
#include "exchange_failure.h"
#include "language_text.h"
#include "output_arguments.h"
#include "plausibility_questions.h"
#include "sensorlink/echoed_argument.h"
#include "sensorlink/field_catalogue.h"
#include "write_and_store.h"

namespace tavrix {
namespace {

using sensorlink::SetupControl;

// The list items' texts of the view.
int functionItemText(std::optional<int> function) {
    // The function item ids follow kInactive in function-code order, so velocity (code 2) maps to
    // kInactive + 2; no function gives id 0.
    return function ? sensorlink::sid::kInactive + *function : 0;
}
// Magnets are numbered from 1, so magnet 2 maps to kMagnet1 + 1; no magnet gives id 0.
int magnetItemText(std::optional<int> magnet) { return magnet ? sensorlink::sid::kMagnet1 + *magnet - 1 : 0; }

// The option of each edit, by sensorlink::editIndex.
constexpr const char* kEditOptions[sensorlink::kSetupEdits] = {"--null",      "--span",     "--err-high", "--err-low",
                                                               "--err-other", "--out-null", "--out-span"};

// Each step's value is decoded into `reading` as soon as it is read. The first failed read is
// reported and ends the loop, which leaves `reading` only partly filled.
ExitCode readOutput(SensorSession& session, int output, sensorlink::LengthUnit unit,
                    sensorlink::OutputSetupReading& reading, std::ostream& err) {
    for (int step = 0; step < sensorlink::kOutputSetupSteps; ++step) {
        const uint8_t field = sensorlink::outputSetupField(output, step);
        const ExchangeResult result = session.read(field);
        if (!result.ok) {
            reportExchangeFailure(err, "reading", field, result.failure);
            return kExitExchangeFailed;
        }
        sensorlink::decodeOutputStep(output, step, result.value, unit, reading);
    }
    return kExitSuccess;
}

// The entries as the view would hold them after the user typed the options.
sensorlink::OutputSetupEntries entriesOf(const OutputOptions& o, std::ostream& err) {
    sensorlink::OutputSetupEntries entries;
    // A name outputFunctionByName does not know leaves the function empty.
    entries.function = outputFunctionByName(o.values.at("--function"));
    // Any --magnet value other than "1" selects magnet 2.
    entries.magnet = o.values.at("--magnet") == "1" ? 1 : 2;
    for (int i = 0; i < sensorlink::kSetupEdits; ++i) entries.edits[i] = o.values.at(kEditOptions[i]);
    // The view fixes the null entry of the velocity functions.
    const int nullIndex = sensorlink::editIndex(SetupControl::Null);
    // When the view fixes the null for the chosen function and span, that text replaces --null.
    // The note on err appears only if the two differ as numbers, so "5" against a fixed "5.0"
    // passes silently.
    if (const auto fixed = sensorlink::fixedNullText(entries.function,
                                                     entries.edits[sensorlink::editIndex(SetupControl::Span)])) {
        if (Platform::intlAtof(*fixed) != Platform::intlAtof(entries.edits[nullIndex]))
            err << "tavrix: --null " << sensorlink::echoedArgument(entries.edits[nullIndex]) << " is taken as "
                << *fixed << ", as the view fixes it for " << o.values.at("--function") << "\n";
        entries.edits[nullIndex] = *fixed;
    }
    return entries;
}

// Setpoints that are positions are asked about when they lie outside the
// sensor's measuring length, which the view writes without a word.
ExitCode confirmSetpoints(SensorSession& session, const sensorlink::CheckedOutputSetup& accepted,
                          sensorlink::LengthUnit unit, bool yes, const Confirmer& confirm, std::ostream& err) {
    // Velocity setpoints are not positions, so the measuring length is not even read for them.
    if (sensorlink::isVelocityFunction(accepted.function)) return kExitSuccess;
    const ExchangeResult length = session.read(sensorlink::field::kMeasuringLength);
    if (!length.ok) {
        reportExchangeFailure(err, "reading", sensorlink::field::kMeasuringLength, length.failure);
        err << "tavrix: nothing was written\n";
        return kExitExchangeFailed;
    }
    // The first declined question returns kExitUsage, before anything is written.
    for (const auto& question : setpointQuestions(accepted, length.value, unit))
        if (!confirmed(question, yes, confirm, err)) return kExitUsage;
    return kExitSuccess;
}

}  // namespace

// The null and span labels, and their output labels, depend on the function through functionTexts.
// Output values carry the hardware's output unit, and setpoints carry the unit for the function
// and length unit. An empty unit text gives just "name: value" with no trailing space.
std::vector<std::string> outputSetupLines(const sensorlink::OutputSetupReading& r, sensorlink::LengthUnit unit) {
    const std::string outputUnit = languageText(sensorlink::outputUnitText(r.hardware.kind));
    const std::string setpointUnit = languageText(sensorlink::setpointUnitText(r.function, unit));
    const sensorlink::FunctionTexts labels = sensorlink::functionTexts(r.function);
    const auto line = [](const std::string& name, const std::string& value, const std::string& unitText) {
        return name + ": " + value + (unitText.empty() ? "" : " " + unitText);
    };
    const auto edit = [&r](SetupControl c) { return r.edits[sensorlink::editIndex(c)]; };
    namespace s = sensorlink::output_sid;
    return {
        line(languageText(s::kFunction), languageText(functionItemText(r.function)), ""),
        line(languageText(s::kMagnet), languageText(magnetItemText(r.magnet)), ""),
        line(languageText(labels.outputAtNull), edit(SetupControl::OutputAtNull), outputUnit),
        line(languageText(labels.null), edit(SetupControl::Null), setpointUnit),
        line(languageText(labels.outputAtSpan), edit(SetupControl::OutputAtSpan), outputUnit),
        line(languageText(labels.span), edit(SetupControl::Span), setpointUnit),
        line(languageText(s::kOutputWhenAboveSpan), edit(SetupControl::ErrorHigh), outputUnit),
        line(languageText(s::kOutputWhenBelowNull), edit(SetupControl::ErrorLow), outputUnit),
        line(languageText(s::kOtherError), edit(SetupControl::OtherError), outputUnit),
    };
}

ExitCode runOutput(SensorSession& session, const Options& options, std::ostream& out, std::ostream& err,
                   const Confirmer& confirm) {
    const OutputOptions& o = options.output;
    const auto unit = options.lengthUnit;
    sensorlink::OutputSetupReading reading;
    // Both show and set need the current setup; set also builds its write sequence from this
    // reading.
    if (const ExitCode read = readOutput(session, o.output, unit, reading, err); read != kExitSuccess) return read;
    if (!o.set) {
        for (const auto& line : outputSetupLines(reading, unit)) out << line << "\n";
        // show still prints every line when no hardware is fitted, then notes it on err and
        // succeeds.
        if (!reading.hardware.present) err << "tavrix: output " << o.output << " has no hardware fitted\n";
        return kExitSuccess;
    }
    if (!reading.hardware.present) {
        err << "tavrix: output " << o.output << " has no hardware fitted, so it cannot be set up; nothing was written\n";
        return kExitUsage;
    }
    const auto checked =
        sensorlink::checkOutputSetup(o.output, entriesOf(o, err), unit, reading.calibration(), languageText);
    if (const auto* refusal = std::get_if<sensorlink::SetupRefusal>(&checked)) {
        err << "tavrix: " << refusal->text << " Nothing was written.\n";
        return kExitUsage;
    }
    const auto& accepted = std::get<sensorlink::CheckedOutputSetup>(checked);
    // The check's own questions are asked before the setpoint questions, which need a further read
    // of the measuring length.
    for (const auto& question : accepted.questions)
        if (!confirmed(question.text, o.yes, confirm, err)) return kExitUsage;
    if (const ExitCode asked = confirmSetpoints(session, accepted, unit, o.yes, confirm, err); asked != kExitSuccess)
        return asked;
    const auto outcome =
        writeAndStore(session, sensorlink::outputWriteSequence(o.output, accepted, reading), options.readBack);
    const std::string command = "output " + std::to_string(o.output) + " set";
    // Failures are reported inside reportWriteAndStore; only a full success prints the field
    // count.
    if (const ExitCode written = reportWriteAndStore(outcome, command, session, err); written != kExitSuccess)
        return written;
    out << command << ": " << outcome.fieldsWritten << " fields written and stored\n";
    return kExitSuccess;
}

}  // namespace tavrix
