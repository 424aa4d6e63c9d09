/*
 * Parses the tavrix-host command line into one command value or an error, and builds the usage,
 * version and help texts. parseHostArguments goes by the first word: help and version first, then
 * list, the method commands edit and station, then db, history, yield and serve through their own
 * parsers, and run last. The method commands share readMethodArguments, which fills an optional
 * string for each known option and the single method path; run then checks the specimen count and
 * the serial number. The build must define TAVRIX_VERSION, or this file does not compile.
 */
#include "host_command_line.h"

#include "serial_number.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

#ifndef TAVRIX_VERSION
#error "TAVRIX_VERSION must be defined by the build"
#endif

namespace host {
namespace {

// Every argument problem carries this same exit code; only the text differs.
HostError badArgument(const std::string& text) { return HostError{kExitBadMethod, text}; }

// The program's forms, which both the help and an argument error show.
constexpr const char* kUsageForms[] = {
    "list [BRICK]",
    "run METHOD [--report FILE] [--specimens N] [--serial SN] [--brick BRICK]",
    "edit METHOD [--brick BRICK]",
    "station METHOD [--reports FOLDER] [--brick BRICK]",
    "db init FILE [--schema SCHEMA] [--force]",
    "db upgrade | db flush",
    "history SERIAL [--json]",
    "yield [--since DATE] [--station NAME] [--method NAME] [--json]",
    "serve [--listen ADDRESS:PORT] [--token-file FILE]",
};

// One line per form: `first` before the first, `next` before the others.
std::string usageLines(const std::string& first, const std::string& next) {
    // lines is empty only before the first form, so that form alone gets `first`: "usage:
    // tavrix-host list [BRICK]", and each later form is indented by `next`.
    std::string lines;
    for (const char* form : kUsageForms) lines += (lines.empty() ? first : next) + "tavrix-host " + form + "\n";
    return lines;
}

// Reads `COMMAND METHOD [--option VALUE]...` (args[0] is COMMAND): the one
// method file, and each option that takes a value into its place; what was
// wrong, if anything.
std::optional<HostError> readMethodArguments(
    const std::vector<std::string>& args, std::string& methodPath,
    const std::vector<std::pair<const char*, std::optional<std::string>*>>& options) {
    // Used only in messages; the scan starts at the word after it.
    const std::string& command = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option matches only by its exact text; "--report=r.json" is not split and falls
        // through to the unknown-option branch.
        const auto option = std::find_if(options.begin(), options.end(), [&arg](const auto& o) { return arg == o.first; });
        if (option != options.end()) {
            // An option given as the last word has no value: "run m --report" fails with "--report
            // needs a value". Otherwise the next word becomes the value whatever it looks like, so
            // "--report --brick" sets the report path to "--brick". A repeated option keeps its
            // last value.
            if (i + 1 >= args.size()) return badArgument(arg + " needs a value");
            *option->second = args[++i];
        } else if (arg.starts_with("--")) {
            // Known options are tested first, so any other word that starts with "--" is refused
            // instead of being taken as the method.
            return badArgument("unknown option '" + arg + "'");
        } else if (methodPath.empty()) {
            // methodPath counts as unset while it is empty, so callers pass it in empty; the first
            // plain word becomes the method.
            methodPath = arg;
        } else {
            // A second plain word is refused: "edit a.ini b.ini" fails with a message naming
            // 'b.ini'.
            return badArgument(command + " takes one method file, not also '" + arg + "'");
        }
    }
    // Reached when no plain word was given, e.g. "station --brick x.brk".
    if (methodPath.empty()) return badArgument(command + " needs a method file");
    return std::nullopt;
}

}  // namespace

const char* hostUsage() {
    // Built on the first call only; since the string is static, the pointer returned stays valid
    // for the rest of the program.
    static const std::string usage =
        usageLines("usage: ", "       ") +
        "exit status: 0 passed, 1 ran but failed, 2 bad method file or argument, 3 brick or device not opened\n";
    return usage.c_str();
}

// The build-defined TAVRIX_VERSION goes between the program name and a newline.
std::string hostVersion() { return std::string("tavrix-host ") + TAVRIX_VERSION + "\n"; }

// Uses the same forms as hostUsage but with the "Usage: " and "  or:  " prefixes, then adds the
// --help and --version form and the fixed text; a change to kUsageForms shows in both texts.
std::string hostHelp() {
    // The "Usage:" and "or:" layout is the one that manual page generators read.
    return usageLines("Usage: ", "  or:  ") + R"(  or:  tavrix-host --help | --version

Runs test methods with the Tavrix Analog sensor brick (TavrixAnalog.brk) as
the host test framework does: it loads the brick, makes the method's devices
and test segments through it, and runs them for each specimen.

Commands:
  list [BRICK]              print the brick's descriptors, one tab-separated
                            line each (kind, class, display name, view class,
                            texts 6 and 7, settings)
  run METHOD                read the method file, make its devices and
                            segments, open the sensor's port, check every
                            segment, then run the segments in order for each
                            specimen and print a summary; without a display
                            the windows live offscreen, status texts go to
                            standard error and questions are asked on the
                            terminal; an interrupt ends the run cleanly (see
                            Exit status). Each
                            specimen's run is recorded in the production
                            database (see Run records)
  edit METHOD               open the method window: the method's segments,
                            devices, variables and the brick's tools, with
                            their dialogs; segments, devices and variables are
                            added, removed and moved there; Save (Ctrl+S)
                            writes the changes back into METHOD, asking first
                            when another program changed it; Run saves and
                            runs it once, Stop stops that run; closing asks
                            to save changes and to stop a run; a missing or
                            empty METHOD starts a new method, asking its
                            name; the devices' ports stay free outside a
                            run; needs a display
  station METHOD            open the operator's station window: the serial
                            number (typed or scanned, or read from the
                            sensor when the method reads it), Start (Enter
                            or F5) and Stop (Esc), the segments filling in as
                            they run, the devices' readings, a large PASS or
                            FAIL with the warnings; each run is the run of
                            `run --serial SN` and writes its report into the
                            reports folder; the station's last 20 runs and
                            today's first-pass yield per hour come from the
                            run records; needs a display
  db init FILE              create an SQLite production database FILE from a
                            schema file, with the run-record tables, whole or
                            not at all; an existing FILE is refused without
                            --force
  db upgrade                add the run-record tables to the production
                            database that the registry names (SQLite or
                            PostgreSQL); the tables it has stay as they are
  db flush                  send the run records in the journal to the
                            production database, each in a transaction of its
                            own, and take each out once it is committed (a
                            record already there is not stored twice); after
                            a crash or a kill it sends what the runs left; a
                            record the database refuses, and a line that is
                            not a record, stay in the journal, named
  history SERIAL            every recorded run of the sensor with that serial
                            number, newest first: start time, outcome,
                            station, method and the segment that failed
  yield                     per station and method: runs, passed, failed,
                            interrupted, the first-pass yield (the share of
                            serial numbers whose first run with a verdict,
                            ever, passed, counted where that run falls) and
                            the five most frequent warnings
  serve                     serve the line's view to a browser: every
                            station that ran today with what it is doing
                            now, its last verdict, runs and first-pass yield;
                            the first-pass yield per day or hour as bars with
                            the failing segments and warnings; a sensor's
                            runs by serial number; and the JSON API the page
                            uses (/api/stations, /api/yield, /api/runs,
                            /api/units/SERIAL, /api/runs/ID). It reads the
                            production database that the registry names and
                            never writes to it; an interrupt stops it

Options:
  --report FILE             run: write the report to FILE (JSON: the method,
                            whether it passed, and per specimen its warnings,
                            test status, variables and segments)
  --specimens N             run: run the method for N specimens, each fresh
                            (1 to 10000, default 1)
  --serial SN               run: the specimen's serial number, given to the
                            serial variable (see Run records) before the
                            segments run; letters, digits, '-', '_' and '.'
                            (a method that reads it from the sensor
                            replaces it)
  --reports FOLDER          station: write each run's report into FOLDER as
                            <start time>-<serial number>.json (default:
                            $XDG_DATA_HOME/tavrix-analog/reports)
  --brick BRICK             run, edit, station: load the brick from the file
                            BRICK
  --schema SCHEMA           db init: create the tables from the file SCHEMA
                            (default: the sample production-database.sql, see
                            below)
  --force                   db init: replace an existing FILE
  --json                    history, yield: print a JSON array instead
                            (history: station, method, serial, started,
                            ended, outcome, failedSegment and more per run;
                            yield: station, method, runs, passed, failed,
                            firstPassYield from 0 to 1, and more per group)
  --since DATE              yield: only runs started on DATE (YYYY-MM-DD, UTC)
                            or later
  --station NAME            yield: only the runs of station NAME
  --method NAME             yield: only the runs of the method named NAME
  --listen ADDRESS:PORT     serve: the address to listen on (default
                            127.0.0.1:8080, this machine only; port 0: any
                            free port); any other address needs --token-file
  --token-file FILE         serve: the secret (at least 16 visible
                            characters) that a browser gives once, as
                            /?token=SECRET, and then keeps in a cookie; a
                            script sends Authorization: Bearer SECRET
  -h, --help                show this help
  --version                 show the version

Exit status:
  0    every specimen passed (db init: the database was created; db upgrade:
       the tables are there; db flush: nothing is left in the spool;
       history, yield: the runs were read; serve: an interrupt stopped it).
       A run record that cannot be written does not change a run's status
  1    the method ran and a specimen failed: a warning, a test status other
       than 0, a question that no one answered, or an interrupt that stopped
       the run (db flush: lines stay in the spool)
  2    the method file, a setting or an argument is wrong (the message names
       the section and key); db init: the schema file is missing or one of its
       statements fails, or FILE exists without --force; db upgrade, db
       flush, history, yield, serve: no database is named, or (but upgrade) it
       lacks the run-record tables (serve: or the station states); serve:
       the token file cannot serve, or another address than loopback has
       none
  3    the brick or a device's port could not be opened (db init: FILE cannot
       be written; db upgrade, db flush, history, yield, serve: the database
       cannot be opened or read, or the spool cannot be read or rewritten;
       serve: the address cannot be listened on)
  130  a second interrupt gave up work that the first let finish (a firmware
       download: the sensor stays in its bootloader)
An interrupt is Ctrl-C (SIGINT), SIGTERM or SIGHUP (the terminal or the
remote session closed), all alike: the first stops the run cleanly (exit
status 1, the report and the run record say so), a second gives up work
that the first let finish (130); with no such work, or at a third, the
program ends at once as the signal ends it.

Files:
  TavrixAnalog.brk          the brick, when no BRICK is named: beside the
                            program, else in the application folder
                            (lib/tavrix-analog beside the program's bin/), else
                            in the folder that the registry value Path names
  registry.ini              the registry file: $VELMOR_REGISTRY, else
                            etc/velmor/registry.ini beside the installation,
                            else /etc/velmor/registry.ini; it names the
                            production database (SQLServer, SQLDatabase) and
                            the station (StationName) in the key
                            HKEY_LOCAL_MACHINE\SOFTWARE\Velmor Systems\QTX;
                            TavrixAnalogOnlineTSManualMode=1 in that key
                            turns manual mode on (see Manual mode)
  production-database.sql   the sample schema of db init, in
                            share/tavrix-analog/data beside the program's bin/
  run-records.sql           the run-record tables, beside it (db init and db
                            upgrade carry them built in; for a server by hand:
                            psql -d DATABASE -f run-records.sql)
  $XDG_DATA_HOME/tavrix-analog/run-records.spool
                            the journal (~/.local/share/... without
                            XDG_DATA_HOME): every run record, synced, before
                            it goes to the database, and those that wait for
                            db flush, one JSON object a line

Manual mode:
  With the registry value TavrixAnalogOnlineTSManualMode=1 (in the key above;
  0 or no value: off) the bring-online segment switches no power supply
  device: it asks the operator "Turn Off PS", then "Turn On PS", and goes on
  when the operator has done it and pressed OK. The value is read as the
  method's segments are made. Without a display run asks on the terminal.

Run records:
  At the end of each specimen, run writes one record in one transaction: the
  station (registry value StationName, else the host name), the method's name
  and file, start and end (ISO 8601 UTC), the outcome (passed, failed or
  interrupted), _TestStatus, the serial number (the variable that a backup
  segment names as SNVar, else the variable SerialNumber), the firmware
  version before and after a firmware-download segment, each segment's
  section, class, outcome, seconds and status texts, the warnings and the
  variables' final values. Before the database, the report is written and
  the record is put in the journal, both synced, so that a process killed at
  any moment after the method ended leaves them; the next run, once its own
  record is stored, and db flush send what the journal holds. A record that
  cannot be written leaves the verdict as it is: the report says "recorded":
  false and why, standard error says so once, and the record waits in the
  journal for db flush. Without a
  database named in the registry nothing is recorded.

Environment:
  DISPLAY, WAYLAND_DISPLAY  the display for windows; DISPLAY counts only when
                            its X server answers. Without a display run keeps
                            its windows offscreen, and edit and station
                            refuse to start: run them on a virtual display
                            instead (xvfb-run tavrix-host edit METHOD)
  QT_QPA_PLATFORM           a window system chosen by the user, taken as it is
  VELMOR_REGISTRY           the registry file to read
  XDG_DATA_HOME             the user's data folder, which holds the spool
                            and the station's reports
)";
}

std::variant<HostCommand, HostError> parseHostArguments(const std::vector<std::string>& args) {
    // An empty argument list is an error, not a request for help.
    if (args.empty()) return badArgument("no command (list, run, edit, station, db, history, yield or serve)");
    const std::string& command = args[0];
    // Help and version count only as the first word; further along the line they reach the
    // command's own parser.
    if (command == "--help" || command == "-h" || command == "help") return HostCommand{HelpCommand{}};
    if (command == "--version") return HostCommand{VersionCommand{}};
    if (command == "list") {
        // list takes at most one more word; that word is the brick path even when it starts with
        // "--", and an empty string stands for no brick named.
        if (args.size() > 2) return badArgument("list takes one brick path at most, not '" + args[2] + "'");
        return HostCommand{ListCommand{args.size() == 2 ? args[1] : std::string()}};
    }
    if (command == "edit") {
        std::optional<std::string> brick;
        EditCommand edit;
        // The braced list builds the option table; readMethodArguments gets the whole args,
        // command word included, for its messages.
        if (auto error = readMethodArguments(args, edit.methodPath, {{"--brick", &brick}})) return *error;
        // A missing --brick leaves brickPath empty.
        edit.brickPath = brick.value_or("");
        return HostCommand{edit};
    }
    if (command == "station") {
        std::optional<std::string> brick, reports;
        StationCommand station;
        if (auto error = readMethodArguments(args, station.methodPath, {{"--brick", &brick}, {"--reports", &reports}}))
            return *error;
        station.brickPath = brick.value_or("");
        // A missing --reports leaves reportsFolder empty.
        station.reportsFolder = reports.value_or("");
        return HostCommand{station};
    }
    // The remaining commands have parsers that take only the words after the command, so the
    // command word is dropped here.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "db") {
        auto parsed = parseDbArguments(rest);
        // Each of these parsers returns its own variant: an error passes through unchanged, and
        // otherwise its command is wrapped in a HostCommand.
        if (auto* error = std::get_if<HostError>(&parsed)) return *error;
        return HostCommand{std::get<DbCommand>(parsed)};
    }
    if (command == "history") {
        auto parsed = parseHistoryArguments(rest);
        if (auto* error = std::get_if<HostError>(&parsed)) return *error;
        return HostCommand{std::get<HistoryCommand>(parsed)};
    }
    if (command == "yield") {
        auto parsed = parseYieldArguments(rest);
        if (auto* error = std::get_if<HostError>(&parsed)) return *error;
        return HostCommand{std::get<YieldCommand>(parsed)};
    }
    if (command == "serve") {
        auto parsed = parseServeArguments(rest);
        if (auto* error = std::get_if<HostError>(&parsed)) return *error;
        return HostCommand{std::get<ServeCommand>(parsed)};
    }
    // Only run is left at this point; any other word is named in the error along with the list of
    // commands.
    if (command != "run")
        return badArgument("unknown command '" + command + "' (list, run, edit, station, db, history, yield or serve)");

    RunOptions run;
    std::optional<std::string> report, brick, specimens;
    // --serial is written straight into run.serialNumber, while the other values go into locals
    // and are copied over afterwards.
    if (auto error = readMethodArguments(args, run.methodPath,
                                         {{"--report", &report}, {"--brick", &brick}, {"--specimens", &specimens},
                                          {"--serial", &run.serialNumber}}))
        return *error;
    // A missing report or brick becomes an empty string.
    run.reportPath = report.value_or("");
    run.brickPath = brick.value_or("");
    // Without --specimens, run.specimens keeps its default.
    if (specimens) {
        const std::string& value = *specimens;
        int n = 0;
        // from_chars accepts an optional minus sign followed by decimal digits, with no leading
        // space and no plus sign.
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
        // The whole value must be read and must fall between 1 and kMaxSpecimens: "12" gives 12,
        // "12x" stops early, "0" is below 1, and a value too large for int fails with
        // result_out_of_range.
        if (error != std::errc() || end != value.data() + value.size() || n < 1 || n > kMaxSpecimens)
            return badArgument("--specimens: '" + value + "' is not a number from 1 to " + std::to_string(kMaxSpecimens));
        run.specimens = n;
    }
    // The serial is checked only when one was given; serialNumberProblem returns the reason, which
    // gets the prefix "--serial: ".
    if (run.serialNumber)
        if (auto problem = serialNumberProblem(*run.serialNumber)) return badArgument("--serial: " + *problem);
    return HostCommand{run};
}

}  // namespace host
