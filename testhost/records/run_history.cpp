/*
 * Parses and carries out the history and yield commands. The parse functions turn argument lists
 * into a command or a HostError with kExitBadMethod. The show functions open the registry's
 * database, requiring its run-record tables, read either one serial number's runs or the yield per
 * station and method, and print an indented JSON array or text lines. They return kExitPassed even
 * when nothing matches, kExitNoDevice when the records cannot be read, and the opener's status
 * when opening fails.
 */
#include "run_history.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <ostream>

#include "production_database.h"
#include "run_json.h"

namespace host {
namespace {

// Every argument error shares kExitBadMethod.
HostError badArgument(const std::string& text) { return HostError{kExitBadMethod, text}; }

QString text(const std::string& s) { return QString::fromStdString(s); }

void printJson(const QJsonArray& array, std::ostream& out) {
    out << QJsonDocument(array).toJson(QJsonDocument::Indented).toStdString();
}

// Opens the registry's database with its run-record tables; the exit status
// and the message on failure.
std::optional<int> openRecords(SQLConnection& connection, ProductionDatabase& database, std::ostream& err) {
    // The caller's database is filled in before opening, so its description is available to later
    // messages.
    database = productionDatabaseFromRegistry();
    if (auto error = openWithTables(connection, database)) {
        err << "tavrix-host: " << error->message << "\n";
        return error->exitStatus;
    }
    return std::nullopt;
}

// Counts go out as JSON numbers; firstPassYield is null, not 0, when no serial numbers count.
QJsonObject yieldJson(const StationYield& group) {
    QJsonArray warnings;
    for (const auto& [warning, times] : group.topWarnings)
        warnings.append(QJsonObject{{"warning", text(warning)}, {"count", static_cast<double>(times)}});
    const std::optional<double> share = group.firstPassYield();
    return QJsonObject{{"station", text(group.station)},
                       {"method", text(group.method)},
                       {"runs", static_cast<double>(group.runs)},
                       {"passed", static_cast<double>(group.passed)},
                       {"failed", static_cast<double>(group.failed)},
                       {"interrupted", static_cast<double>(group.interrupted)},
                       {"serialNumbers", static_cast<double>(group.serialNumbers)},
                       {"firstPassed", static_cast<double>(group.firstPassed)},
                       {"firstPassYield", share ? QJsonValue(*share) : QJsonValue(QJsonValue::Null)},
                       {"topWarnings", warnings}};
}

// With 8 serial numbers and 6 first passes this prints "first-pass yield 75.0 % (6 of 8 serial
// numbers)"; a share from 0 to 1 gives at most "100.0 %", which fits the buffer.
void printYield(const StationYield& group, std::ostream& out) {
    out << group.station << ", " << group.method << ": " << group.runs << " run(s), " << group.passed << " passed, "
        << group.failed << " failed, " << group.interrupted << " interrupted; first-pass yield ";
    if (const std::optional<double> share = group.firstPassYield()) {
        char percent[16];
        std::snprintf(percent, sizeof percent, "%.1f %%", *share * 100.0);
        out << percent << " (" << group.firstPassed << " of " << group.serialNumbers << " serial numbers)\n";
    } else {
        out << "unknown (no serial numbers)\n";
    }
    // Warnings are printed in the order the group holds them, as "  3 x text".
    for (const auto& [warning, times] : group.topWarnings) out << "  " << times << " x " << warning << "\n";
}

}  // namespace

// --json may appear anywhere, and the first other argument is the serial number. Only "--" options
// are rejected, so an argument such as "-x" is taken as a serial number, and an empty argument
// fails as a missing serial number.
std::variant<HistoryCommand, HostError> parseHistoryArguments(const std::vector<std::string>& args) {
    HistoryCommand command;
    bool serialGiven = false;
    for (const std::string& arg : args) {
        if (arg == "--json") {
            command.json = true;
        } else if (arg.starts_with("--")) {
            return badArgument("unknown option '" + arg + "'");
        } else if (!serialGiven) {
            command.serialNumber = arg;
            serialGiven = true;
        } else {
            return badArgument("history takes one serial number, not also '" + arg + "'");
        }
    }
    if (!serialGiven || command.serialNumber.empty()) return badArgument("history needs a serial number");
    return command;
}

// Each of --since, --station and --method takes the next argument as its value even when that
// starts with "-". Repeating an option keeps the last value, and only --since is checked, as an
// existing date.
std::variant<YieldCommand, HostError> parseYieldArguments(const std::vector<std::string>& args) {
    YieldCommand command;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--json") {
            command.json = true;
            continue;
        }
        if (arg != "--since" && arg != "--station" && arg != "--method") {
            if (arg.starts_with("-")) return badArgument("unknown option '" + arg + "'");
            return badArgument("yield takes no argument '" + arg + "' (options: --since, --station, --method, --json)");
        }
        if (i + 1 >= args.size()) return badArgument(arg + " needs a value");
        const std::string& value = args[++i];
        if (arg == "--since") {
            if (!isRecordDate(value)) return badArgument("--since: '" + value + "' is not a date YYYY-MM-DD");
            command.filter.since = value;
        } else if (arg == "--station") {
            command.filter.station = value;
        } else {
            command.filter.method = value;
        }
    }
    return command;
}

int showHistory(const HistoryCommand& command, std::ostream& out, std::ostream& err) {
    SQLConnection connection;
    ProductionDatabase database;
    if (auto status = openRecords(connection, database, err)) return *status;
    auto read = runsOfSerialNumber(connection, command.serialNumber);
    if (auto* failure = std::get_if<std::string>(&read)) {
        err << "tavrix-host: cannot read the run records of " << database.description() << ": " << *failure << "\n";
        return kExitNoDevice;
    }
    const auto& runs = std::get<std::vector<RunOfSensor>>(read);
    // The JSON form prints "[]" for no runs, where the text form prints a sentence.
    if (command.json) {
        QJsonArray array;
        for (const RunOfSensor& run : runs) array.append(runJson(run));
        printJson(array, out);
        return kExitPassed;
    }
    if (runs.empty()) out << "no runs of serial number " << command.serialNumber << " in " << database.description() << "\n";
    for (const RunOfSensor& run : runs) {
        // An operator's stop or an interrupt is no failure of the sensor.
        const std::string outcome = run.outcome == kOutcomeInterrupted ? "stopped" : run.outcome;
        out << run.started << "  " << outcome << "  " << run.station << "  " << run.method;
        // Records written before interrupted runs had no failed segment
        // still name the one the stop cut.
        if (run.failedSegment && run.outcome != kOutcomeInterrupted) out << "  failed in " << *run.failedSegment;
        out << "\n";
    }
    return kExitPassed;
}

int showYield(const YieldCommand& command, std::ostream& out, std::ostream& err) {
    SQLConnection connection;
    ProductionDatabase database;
    if (auto status = openRecords(connection, database, err)) return *status;
    auto read = yieldByStationAndMethod(connection, command.filter);
    if (auto* failure = std::get_if<std::string>(&read)) {
        err << "tavrix-host: cannot read the run records of " << database.description() << ": " << *failure << "\n";
        return kExitNoDevice;
    }
    const auto& groups = std::get<std::vector<StationYield>>(read);
    if (command.json) {
        QJsonArray array;
        for (const StationYield& group : groups) array.append(yieldJson(group));
        printJson(array, out);
        return kExitPassed;
    }
    // Finding no groups is still a success, with a line saying that nothing matches.
    if (groups.empty()) out << "no runs in " << database.description() << " match\n";
    for (const StationYield& group : groups) printYield(group, out);
    return kExitPassed;
}

}  // namespace host
