/*
 * Carries out dac N min, max, manual-setup and set through a sensor session. min and max send one
 * drive write. manual-setup sends the setup writes and the store through writeAndStore, after
 * confirmDac has asked its question. set reads the configuration and the calibration points,
 * rebuilds the view's entries with DAC N's type and points in place of the sensor's, lets
 * dacCalibrationWrites check them, and writes the result with the store. A refusal is kExitUsage
 * with nothing written; a failed read or drive write is kExitExchangeFailed.
 */
#include "dac_command.h"

#include <cstdio>
#include <vector>

#include "dac_arguments.h"
#include "exchange_failure.h"
#include "language_text.h"
#include "sensorlink/dac_calibration.h"
#include "write_and_store.h"

namespace tavrix {
namespace {

using sensorlink::DacControl;
using sensorlink::FieldWrite;
using Action = DacOptions::Action;

// All 32 bits are shown as eight uppercase hex digits; the unsigned cast shows a negative value as
// its two's-complement bits, e.g. -1 as "0xFFFFFFFF", and "0x", eight digits and the terminator
// fit in the buffer.
std::string hex8(int32_t value) {
    char text[12];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// What the view's refusal focuses on, and why the tool has no entry for it:
// the entries it does not take from the command line come from the sensor.
std::string missingEntry(DacControl control, int32_t configuration) {
    // Only the type message names the configuration and points to dac N set --type, the one type
    // entry the command line supplies.
    const auto typeOf = [&](int dac) {
        return "The DAC " + std::to_string(dac) + " hardware type is missing: the sensor's hardware configuration " +
               hex8(configuration) + " names none that its list offers (give it with 'tavrix dac " +
               std::to_string(dac) + " set --type').";
    };
    switch (control) {
        case DacControl::Dac1Type: return typeOf(1);
        case DacControl::Dac2Type: return typeOf(2);
        case DacControl::Dac1AtMin: return "DAC 1's output at its minimum is missing.";
        case DacControl::Dac1AtMax: return "DAC 1's output at its maximum is missing.";
        case DacControl::Dac2AtMin: return "DAC 2's output at its minimum is missing.";
        case DacControl::Dac2AtMax: return "DAC 2's output at its maximum is missing.";
    }
    // Reached only when `control` holds a value outside the listed enumerators.
    return "An entry is missing.";
}

// The items of DAC `dac`'s hardware type list under DAC 1's type.
std::vector<sensorlink::DacTypeItem> typeList(int dac, std::optional<int> dac1Type) {
    // DAC 2's list is derived from DAC 1's type; DAC 1's list is fixed and is copied into a vector
    // so both branches return the same type.
    if (dac == 2) return sensorlink::dac2TypeItems(dac1Type);
    return {sensorlink::kDac1TypeItems.begin(), sensorlink::kDac1TypeItems.end()};
}

// Finds the list item with this data and returns its --type name through its text; "none" when no
// item of that list matches.
std::string typeNameOfData(int dac, std::optional<int> dac1Type, std::optional<int> data) {
    for (const auto& item : typeList(dac, dac1Type))
        if (item.data == data) return dacTypeNameOfText(item.text);
    return "none";
}

// The view's entries as it shows them after a refresh, then changed as the
// user changes DAC N's list and edits; a type its list does not offer is
// refused with the reason.
struct SetEntries {
    sensorlink::DacCalibrationEntries entries;
    std::optional<std::string> refusal;
};
SetEntries enterSet(const DacOptions& o, const sensorlink::DacCalibrationReading& reading) {
    // reading[0] is the hardware configuration and reading[1] onward are the calibration points,
    // turned into the text the view shows.
    const int32_t configuration = reading[0];
    SetEntries s;
    auto& e = s.entries;
    const sensorlink::DacTypes types = sensorlink::dacTypesOfConfiguration(configuration);
    e.dac1Type = types.dac1;
    e.dac2Type = types.dac2;
    for (std::size_t i = 0; i < e.points.size(); ++i) e.points[i] = sensorlink::calibrationPointText(reading[i + 1]);

    // The parser accepted only names from dacTypeNames, so the lookup finds a text here.
    const int text = dacTypeTextByName(o.type).value_or(0);
    const auto list = typeList(o.dac, e.dac1Type);
    std::optional<int> chosen;
    // The typed type counts only if DAC N's current list offers it; its item data is what the
    // entries hold.
    for (const auto& item : list)
        if (item.text == text) chosen = item.data;
    if (!chosen) {
        std::string offered;
        for (const auto& item : list) offered += (offered.empty() ? "" : " or ") + dacTypeNameOfText(item.text);
        // Offered names are joined with " or ", and the configuration is quoted only when no DAC 1
        // type was decoded from it.
        s.refusal = "DAC 2 is inactive or of DAC 1's type, so its list offers " + offered + ", not " + o.type +
                    (e.dac1Type ? std::string()
                                : " (the sensor's hardware configuration " + hex8(configuration) +
                                      " names no type for DAC 1)");
        return s;
    }
    // Setting DAC 1 recomputes DAC 2's type from the newly chosen DAC 1 type through
    // dac2TypeAfterChange, as the view does when its DAC 1 list changes.
    if (o.dac == 1) {
        e.dac2Type = sensorlink::dac2TypeAfterChange(e.dac2Type, chosen);
        e.dac1Type = chosen;
    } else {
        e.dac2Type = chosen;
    }
    // points holds DAC 1's minimum and maximum at 0 and 1 and DAC 2's at 2 and 3; the other DAC
    // keeps the values read from the sensor.
    const std::size_t first = o.dac == 1 ? 0 : 2;
    e.points[first] = o.atMin;
    e.points[first + 1] = o.atMax;
    return s;
}

ExitCode runSet(SensorSession& session, const DacOptions& o, bool readBack, std::ostream& out, std::ostream& err) {
    sensorlink::DacCalibrationReading reading{};
    // Every step is read before anything is written, so a failed read stops the command with the
    // sensor untouched.
    for (int step = 0; step < sensorlink::kDacCalibrationSteps; ++step) {
        const uint8_t field = sensorlink::dacCalibrationField(step);
        const ExchangeResult result = session.read(field);
        if (!result.ok) {
            reportExchangeFailure(err, "reading", field, result.failure);
            err << "tavrix: nothing was written\n";
            return kExitExchangeFailed;
        }
        reading[static_cast<std::size_t>(step)] = result.value;
    }
    const int32_t configuration = reading[0];
    const SetEntries set = enterSet(o, reading);
    if (set.refusal) {
        err << "tavrix: " << *set.refusal << ". Nothing was written.\n";
        return kExitUsage;
    }
    // The result is either a refusal naming the entry the view would focus on, or the field writes
    // to send.
    const auto checked = sensorlink::dacCalibrationWrites(set.entries, reading);
    if (const auto* refusal = std::get_if<sensorlink::DacRefusal>(&checked)) {
        err << "tavrix: " << languageText(refusal->stringId) << " " << missingEntry(refusal->focus, configuration)
            << " Nothing was written.\n";
        return kExitUsage;
    }
    const auto& writes = std::get<std::vector<FieldWrite>>(checked);
    // The types before the change are decoded again so that a DAC 1 set that changed DAC 2's type
    // is reported on err.
    const sensorlink::DacTypes before = sensorlink::dacTypesOfConfiguration(configuration);
    if (o.dac == 1 && set.entries.dac2Type != before.dac2)
        err << "tavrix: DAC 2 follows DAC 1's type: "
            << typeNameOfData(2, set.entries.dac1Type, set.entries.dac2Type) << "\n";
    const std::string command = "dac " + std::to_string(o.dac) + " set";
    // reportWriteAndStore returns kExitSuccess only when the writes and the store succeeded; any
    // other code is passed out unchanged.
    if (const ExitCode written = reportWriteAndStore(writeAndStore(session, writes, readBack), command, session, err);
        written != kExitSuccess)
        return written;
    // The points as written: the configuration comes first, then DAC 1's and DAC 2's points.
    const std::size_t first = o.dac == 1 ? 1 : 3;
    const std::string unit = languageText(sensorlink::outputUnitText(sensorlink::dacOutputKind(set.entries.dac1Type)));
    // The points are printed from the written values rather than the typed text, so the output
    // shows what the sensor received.
    out << command << ": " << o.type << ", " << sensorlink::calibrationPointText(writes[first].value) << " "
        << unit << " at the minimum, " << sensorlink::calibrationPointText(writes[first + 1].value) << " " << unit
        << " at the maximum; written and stored\n";
    return kExitSuccess;
}

}  // namespace

ExitCode confirmDac(const Options& options, const Confirmer& confirm, std::ostream& err) {
    // Only manual-setup asks; every other action goes on without a question.
    if (options.dac.action != Action::ManualSetup) return kExitSuccess;
    const std::string question = languageText(sensorlink::dac_sid::kManualCalibrationQuestion);
    // A question that is unanswerable or not answered Yes gives kExitUsage, and confirmed has
    // already printed the reason.
    return confirmed(question, options.yes, confirm, err) ? kExitSuccess : kExitUsage;
}

ExitCode runDac(SensorSession& session, const Options& options, std::ostream& out, std::ostream& err) {
    const DacOptions& o = options.dac;
    switch (o.action) {
        case Action::Minimum:
        case Action::Maximum: {
            const bool maximum = o.action == Action::Maximum;
            // min and max send this single write, with no store and no read-back.
            const FieldWrite drive =
                sensorlink::dacDriveWrite(o.dac, maximum ? sensorlink::DacLimit::Maximum : sensorlink::DacLimit::Minimum);
            const ExchangeResult result = session.write(drive.field, drive.value);
            if (!result.ok) {
                reportExchangeFailure(err, "writing", drive.field, result.failure);
                return kExitExchangeFailed;
            }
            out << "dac " << o.dac << ": at its " << (maximum ? "highest" : "lowest") << " count\n";
            return kExitSuccess;
        }
        case Action::ManualSetup: {
            // The setup writes depend only on the DAC number; fieldsWritten from the outcome is
            // the count printed below.
            const auto outcome =
                writeAndStore(session, sensorlink::manualCalibrationSetupWrites(o.dac), options.readBack);
            const std::string command = "dac " + std::to_string(o.dac) + " manual-setup";
            if (const ExitCode written = reportWriteAndStore(outcome, command, session, err); written != kExitSuccess)
                return written;
            out << "dac " << o.dac << ": output " << o.dac << " set up for a manual calibration, "
                << outcome.fieldsWritten << " fields written and stored\n";
            return kExitSuccess;
        }
        case Action::Set: return runSet(session, o, options.readBack, out, err);
    }
    // Reached only when the action holds a value outside the four enumerators.
    return kExitUsage;
}

}  // namespace tavrix
