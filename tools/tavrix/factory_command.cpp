/*
 * Reads and sets the sensor's factory parameters. parseFactoryArguments accepts show, or set with
 * name and value pairs that it tries on scratch parameters. runFactory reads and decodes every
 * step's field, then either prints each row or enters the requested values, writes every step's
 * field and finally writes the save command field. All reads come before any write, and all
 * entries are checked before the first write.
 */
#include "factory_arguments.h"
#include "factory_command.h"

#include "language_text.h"
#include "platform/text_format.h"
#include "sensorlink/factory_params.h"
#include "sensorlink/field_catalogue.h"

namespace tavrix {
namespace {

namespace fp = sensorlink::factory;

fp::FactoryParams makeParams(bool inches) {
    return fp::FactoryParams(inches ? sensorlink::LengthUnit::Inches : sensorlink::LengthUnit::Millimetres, languageText);
}

// "tavrix: Error writing field $1C (Cycle Time): refused", the view's status
// line with the field's name and what happened.
void reportFailure(std::ostream& err, int textId, uint8_t field, const std::string& failure, const std::string& more) {
    const sensorlink::FieldInfo* info = sensorlink::findField(field);
    // A field missing from the catalogue is named "?"; more follows the failure text unchanged.
    err << "tavrix: " << platform::formatTextOf(languageText(textId), field) << " (" << (info ? info->name : "?")
        << "): " << failure << more << "\n";
}

}  // namespace

std::optional<std::string> parseFactoryArguments(const std::vector<std::string>& args, bool inches,
                                                 FactoryRequest& request) {
    if (args.empty()) return std::string("factory needs 'show' or 'set NAME VALUE...'");
    if (args.front() == "show") {
        if (args.size() > 1) return "factory show takes no arguments (got '" + args[1] + "')";
        return std::nullopt;
    }
    if (args.front() != "set") return "factory needs 'show' or 'set NAME VALUE...', not '" + args.front() + "'";
    // After "set", names and values must pair up: 3 arguments give one pair, while 2 or 4 leave a
    // name without a value.
    if (args.size() < 3 || args.size() % 2 == 0) return std::string("factory set needs NAME VALUE pairs");
    request.set = true;
    // The entries are checked on parameters of their own, so that a bad one
    // is refused before the sensor is touched.
    fp::FactoryParams scratch = makeParams(inches);
    // i walks the names at 1, 3, 5, with their values at i + 1.
    for (std::size_t i = 1; i + 1 < args.size(); i += 2) {
        const int row = scratch.rowByName(args[i]);
        if (row < 0) {
            std::string names;
            // The refusal lists every row's label, in row order.
            for (int r = 0; r < fp::kRowCount; ++r) names += (r ? ", " : "") + languageText(fp::labelText(r));
            return "unknown factory parameter '" + args[i] + "': one of " + names;
        }
        if (auto problem = scratch.enter(row, args[i + 1])) return *problem;
        request.entries.emplace_back(args[i], args[i + 1]);
    }
    return std::nullopt;
}

ExitCode runFactory(SensorSession& session, const Options& options, std::ostream& out, std::ostream& err) {
    fp::FactoryParams params = makeParams(options.inches);
    for (int step = 0; step < fp::kSteps; ++step) {
        const uint8_t field = fp::fieldOfStep(step);
        const ExchangeResult result = session.read(field);
        if (!result.ok) {
            reportFailure(err, fp::sid::kErrorReadingField, field, result.failure,
                          options.factory.set ? "; nothing was written" : "");
            return kExitExchangeFailed;
        }
        // Each step's value is decoded into params, so rows not named in a set keep the values the
        // sensor holds when everything is written back.
        params.decode(step, result.value);
    }
    if (!options.factory.set) {
        for (int row = 0; row < fp::kRowCount; ++row) {
            const std::string unit = languageText(fp::unitText(row, params.lengthUnit()));
            out << languageText(fp::labelText(row)) << ": " << params.text(row) << (unit.empty() ? "" : " " + unit) << "\n";
        }
        return kExitSuccess;
    }
    for (const auto& [name, value] : options.factory.entries) {
        // The names were checked when parsed. Each value is entered again into parameters that now
        // hold the sensor's values, and a refusal here stops before any write.
        if (auto problem = params.enter(params.rowByName(name), value)) {
            err << "tavrix: " << *problem << "\n";
            return kExitUsage;
        }
    }
    for (int step = 0; step < fp::kSteps; ++step) {
        const uint8_t field = fp::fieldOfStep(step);
        const ExchangeResult result = session.write(field, params.valueToWrite(step));
        if (!result.ok) {
            reportFailure(err, fp::sid::kErrorWritingField, field, result.failure,
                          "; the parameters were not stored (no write to field 0x44)");
            return kExitExchangeFailed;
        }
    }
    const uint8_t save = sensorlink::field::kSaveUserSpace;
    // The save field is written with the value its command entry in the catalogue gives, only
    // after every step's field was written.
    const ExchangeResult saved = session.write(save, sensorlink::findCommandField(save).value().value);
    if (!saved.ok) {
        reportFailure(err, fp::sid::kErrorWritingField, save, saved.failure, "");
        return kExitExchangeFailed;
    }
    return kExitSuccess;
}

}  // namespace tavrix
