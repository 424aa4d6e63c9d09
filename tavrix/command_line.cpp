/*
 * Turns the argument list into Options, or into a UsageError carrying one message. Scanner makes a
 * single pass that splits options from words and keeps each option's raw text. parseCommandLine
 * then takes the command from the first word, hands the remaining words to that command's parser,
 * and afterwards checks option values and whether each option suits the command, in a fixed order
 * in which the first failure is returned. The sensor is chosen last, and only for commands that
 * need one. Output-setup options go through a name-to-value map to parseOutputArguments, and the
 * DAC setup options go through dacValues to parseDacArguments.
 */
#include "command_line.h"

#include <charconv>
#include <utility>

#include "argument_values.h"
#include "output_arguments.h"
#include "sensorlink/echoed_argument.h"
#include "sensorlink/field_catalogue.h"

#ifndef TAVRIX_VERSION
#error "TAVRIX_VERSION must be defined by the build"
#endif

namespace tavrix {
namespace {

// These are the bounds parseWholeNumber enforces for --attempts and --interval; the interval runs
// from 50 ms to one hour.
constexpr int kMaxAttempts = 99;
constexpr int kMinIntervalMs = 50;
constexpr int kMaxIntervalMs = 3600000;

struct CommandName {
    const char* name;
    Command command;
};
// The first word must match one of these names exactly, letter case included. "help" and "version"
// are not commands here and are reached only through --help and --version; "factory-reset" and
// "factory-store" are words of their own, separate from "factory".
constexpr CommandName kCommands[] = {
    {"online", Command::Online}, {"read", Command::Read}, {"write", Command::Write},   {"save", Command::Save},
    {"info", Command::Info},     {"magnets", Command::Magnets}, {"fields", Command::Fields},
    {"backup", Command::Backup}, {"restore", Command::Restore}, {"firmware", Command::Firmware},
    {"factory", Command::Factory},
    {"output", Command::Output},
    {"factory-reset", Command::FactoryReset}, {"factory-store", Command::FactoryStore}, {"dac", Command::Dac},
};

// A linear search over kCommands; an unknown word gives nothing, and parseCommandLine reports it.
std::optional<Command> commandByName(const std::string& name) {
    for (const auto& c : kCommands)
        if (name == c.name) return c.command;
    return std::nullopt;
}

// Keeps "-5" in "write 1A -5" as a word rather than an option. "-.5" does not count as a number,
// so it is reported as an unknown option.
bool isNegativeNumber(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-' && arg[1] >= '0' && arg[1] <= '9';
}

// Collects options and the words that are not options.
class Scanner {
public:
    // Returns the first error found, which stops the scan. i is passed on by reference so that
    // valueOf can consume the argument that follows an option as that option's value.
    std::optional<std::string> scan(const std::vector<std::string>& arguments) {
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            const std::string& arg = arguments[i];
            // After "--" every remaining argument is a word even when it starts with '-', for
            // example a file named "-x".
            if (arg == "--") {
                words.insert(words.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
                break;
            }
            // Anything shorter than two characters or not starting with '-' is a word. Words keep
            // their order, and options may stand anywhere among them: "read --verbose 1A" reads
            // field 1A.
            if (arg.size() < 2 || arg[0] != '-' || isNegativeNumber(arg)) {
                words.push_back(arg);
                continue;
            }
            std::string name = arg;
            std::optional<std::string> inlineValue;
            // Only long options take "=value": "--port=COM3" splits in two, while "-v=1" stays
            // whole and becomes an unknown option. "--port=" gives an empty value, which valueOf
            // refuses.
            if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
            }
            // Output-setup options are kept by name in outputValues. The earlier value is looked
            // up first so that valueOf can refuse the option when it is given a second time.
            if (isOutputSetOption(name)) {
                std::optional<std::string> value;
                if (const auto it = outputValues.find(name); it != outputValues.end()) value = it->second;
                if (auto error = valueOf(name, inlineValue, arguments, i, value)) return error;
                // valueOf returns no error only after it has filled value, so the dereference is
                // always of a set value.
                outputValues[name] = *value;
                continue;
            }
            // Every other option, whether it takes a value or is a flag; an unknown one ends the
            // scan with its message.
            if (auto error = option(name, inlineValue, arguments, i)) return error;
        }
        return std::nullopt;
    }

    // The command word comes first, followed by its arguments in the order given.
    std::vector<std::string> words;
    // Raw option texts, empty when the option was not given; parseCommandLine checks their
    // contents and the command they belong to only after the scan.
    std::optional<std::string> port, demo, log, attempts, interval, code;
    DacSetValues dacValues;
    // Output-setup values keyed by long option name; as a std::map it orders the names, which
    // decides which one a misuse message names.
    std::map<std::string, std::string> outputValues;
    // Flags are false until their option appears; repeating a flag is allowed and simply sets it
    // again.
    bool noOnline = false, verbose = false, inches = false, partial = false, verify = false, noVerify = false,
         help = false, version = false, watch = false, yes = false;

private:
    // Takes the option's value into `target`. An option that already has a
    // value is refused: which of two values the user meant cannot be told.
    static std::optional<std::string> valueOf(const std::string& name, const std::optional<std::string>& inlineValue,
                                              const std::vector<std::string>& arguments, std::size_t& i,
                                              std::optional<std::string>& target) {
        // Without "=value" the next argument is consumed whatever it looks like, so "--port
        // --demo" takes "--demo" as the port. With no next argument, or an empty one, the value is
        // empty and is refused below.
        std::string value;
        if (inlineValue)
            value = *inlineValue;
        else if (i + 1 < arguments.size())
            value = arguments[++i];
        if (value.empty()) return name + " needs a value";
        // An access code is not repeated on the terminal.
        if (target && name == "--code") return name + " is given twice: give it once";
        // Any other repeat is refused even when both values are equal ("--port COM3 --port COM3"),
        // and the message shows both values through echoedArgument.
        if (target)
            return name + " is given twice (" + sensorlink::echoedArgument(*target) + " and " +
                   sensorlink::echoedArgument(value) + "): give it once";
        target = std::move(value);
        return std::nullopt;
    }

    std::optional<std::string> option(const std::string& name, const std::optional<std::string>& inlineValue,
                                      const std::vector<std::string>& arguments, std::size_t& i) {
        // Maps each option that takes a value to the Scanner member it fills; the three DAC
        // options fill members of dacValues.
        const std::pair<const char*, std::optional<std::string>*> valued[] = {
            {"--port", &port},
            {"--demo", &demo},
            {"--log", &log},
            {"--attempts", &attempts},
            {"--interval", &interval},
            {"--code", &code},
            {"--type", &dacValues.type},
            {"--at-min", &dacValues.atMin},
            {"--at-max", &dacValues.atMax},
        };
        for (const auto& [optionName, target] : valued)
            if (name == optionName) return valueOf(name, inlineValue, arguments, i, *target);
        // Only -v and -h have short names. A flag given "=value" is refused, while a repeated flag
        // is accepted.
        const struct {
            const char* longName;
            const char* shortName;
            bool* target;
        } flags[] = {{"--no-online", nullptr, &noOnline},
                     {"--verbose", "-v", &verbose},
                     {"--inches", nullptr, &inches},
                     {"--partial", nullptr, &partial},
                     {"--verify", nullptr, &verify},
                     {"--no-verify", nullptr, &noVerify},
                     {"--watch", nullptr, &watch},
                     {"--yes", nullptr, &yes},
                     {"--help", "-h", &help},
                     {"--version", nullptr, &version}};
        for (const auto& flag : flags) {
            // A name matches when it equals the long name, or the short name where there is one; a
            // null shortName never matches.
            if (name != flag.longName && (!flag.shortName || name != flag.shortName)) continue;
            if (inlineValue) return name + " takes no value";
            *flag.target = true;
            return std::nullopt;
        }
        // Reached by every name starting with '-' that matched neither table, including unknown
        // single-dash names.
        return "unknown option " + sensorlink::echoedArgument(name);
    }
};

// The whole text must be a decimal int within [least, most]. from_chars accepts a leading '-' but
// not '+' or blanks, and "3 " is refused by the end check; "--attempts 0" fails as below 1.
std::optional<int> parseWholeNumber(const std::string& text, int least, int most) {
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || value < least || value > most) return std::nullopt;
    return value;
}

// Fields are appended in the order given, and duplicates are kept. The empty-list message names
// read because Read is the only command that uses this.
std::optional<std::string> parseFields(const std::vector<std::string>& args, std::vector<uint8_t>& fields) {
    if (args.empty()) return std::string("read needs at least one FIELD");
    for (const auto& arg : args) {
        const auto field = parseFieldArgument(arg);
        if (!field)
            return "unknown field " + sensorlink::echoedArgument(arg) +
                   ": give a hexadecimal number (1A, 0x1A) or a field name (see 'tavrix fields')";
        fields.push_back(*field);
    }
    return std::nullopt;
}

std::optional<std::string> parseWrites(const std::vector<std::string>& args, std::vector<FieldWrite>& writes) {
    // An empty or odd count is refused before any word is parsed, so "write 1A 5 1B" fails here.
    if (args.empty() || args.size() % 2 != 0) return std::string("write needs FIELD VALUE pairs");
    for (std::size_t i = 0; i < args.size(); i += 2) {
        const auto field = parseFieldArgument(args[i]);
        if (!field)
            return "unknown field " + sensorlink::echoedArgument(args[i]) +
                   ": give a hexadecimal number (1A, 0x1A) or a field name (see 'tavrix fields')";
        // The field is parsed first so that a bad value's message can name the field through
        // describeField; pairs are kept in the order given.
        const auto value = parseValueArgument(args[i + 1]);
        if (!value)
            return "value " + sensorlink::echoedArgument(args[i + 1]) + " for field " + sensorlink::describeField(*field) +
                   " is not a 32-bit number (decimal -2147483648 to 4294967295, or 0x followed by up to 8 hexadecimal digits)";
        writes.push_back({*field, *value});
    }
    return std::nullopt;
}

// The one FILE argument of backup, restore and firmware.
std::optional<std::string> parseFile(const std::string& command, const char* what, const std::vector<std::string>& args,
                                     std::string& file) {
    // Exactly one non-empty word is needed. More than one adds the count, as in "backup needs one
    // FILE (the backup file to write), got 2 arguments"; none, or an empty word, leaves the count
    // out.
    if (args.size() != 1 || args.front().empty())
        return command + " needs one FILE (" + what + ")" +
               (args.size() > 1 ? ", got " + std::to_string(args.size()) + " arguments" : std::string());
    file = args.front();
    return std::nullopt;
}

// --inches sets the unit for the whole command; without it the unit is millimetres.
sensorlink::LengthUnit lengthUnitOf(const Scanner& s) {
    return s.inches ? sensorlink::LengthUnit::Inches : sensorlink::LengthUnit::Millimetres;
}

// The commands that write fields and store them, and then read them back.
bool writesAndStores(const Options& o) {
    // The commands that read back after storing. output and factory count only with set, and dac
    // only for Set or ManualSetup; this decides whether --no-verify is accepted.
    switch (o.command) {
        case Command::Output: return o.output.set;
        case Command::Factory: return o.factory.set;
        case Command::Dac: return o.dac.action == DacOptions::Action::Set || o.dac.action == DacOptions::Action::ManualSetup;
        default: return false;
    }
}

// The sensor, as --port, --demo or the default port name it.
std::optional<std::string> chooseSensor(const Scanner& s, const std::optional<std::string>& defaultPort,
                                        Options& options) {
    // --demo and --port exclude each other. A demonstration file needs no port check, so it is
    // taken as given.
    if (s.port && s.demo) return std::string("give either --port or --demo, not both");
    if (s.demo) {
        options.demoFile = *s.demo;
        return std::nullopt;
    }
    const bool fromEnvironment = !s.port;
    // defaultPort, named TAVRIX_PORT in the messages, is used only when --port is absent, and an
    // empty default counts as none.
    if (fromEnvironment && (!defaultPort || defaultPort->empty()))
        return std::string("no sensor given: use --port PORT or --demo FILE (or set TAVRIX_PORT)");
    const std::string& given = s.port ? *s.port : *defaultPort;
    const auto port = normalisePortArgument(given);
    // The prefix tells the user whether the refused text came from --port or from the default
    // port.
    const std::string origin = fromEnvironment ? "TAVRIX_PORT value " : "port ";
    if (!port) return origin + sensorlink::echoedArgument(given) + " is not a port: give COMn, n, \\\\.\\COMn or a device path such as /dev/ttyUSB0 (./NAME for one in the current folder)";
    // A text that normalises to "COM0" is refused even though it parsed as a COM port.
    if (*port == "COM0") return origin + sensorlink::echoedArgument(given) + " names no port: use --demo FILE for a demonstration file";
    options.port = *port;
    return std::nullopt;
}

}  // namespace

// help, version and fields run without a sensor, so parseCommandLine skips chooseSensor for them
// and a missing port is no error there.
bool Options::needsSensor() const {
    return command != Command::Help && command != Command::Version && command != Command::Fields;
}

ParseResult parseCommandLine(const std::vector<std::string>& arguments, const std::optional<std::string>& defaultPort) {
    Scanner s;
    // Scanning errors come first: "--help --bogus" reports the unknown option rather than printing
    // help.
    if (auto error = s.scan(arguments)) return UsageError{*error};
    Options options;
    // Once scanning succeeds, help and version win over everything else; the words and all other
    // options are then ignored.
    if (s.help || s.version) {
        options.command = s.help ? Command::Help : Command::Version;
        return options;
    }
    if (s.words.empty()) return UsageError{"no command given (try 'tavrix --help')"};
    const auto command = commandByName(s.words.front());
    if (!command) return UsageError{"unknown command " + sensorlink::echoedArgument(s.words.front()) + " (try 'tavrix --help')"};
    options.command = *command;
    // The words after the command; each command's parser sees only these.
    const std::vector<std::string> args(s.words.begin() + 1, s.words.end());

    std::optional<std::string> error;
    switch (options.command) {
        case Command::Read: error = parseFields(args, options.readFields); break;
        case Command::Write: error = parseWrites(args, options.writes); break;
        case Command::Backup: error = parseFile(s.words.front(), "the backup file to write", args, options.file); break;
        case Command::Restore: error = parseFile(s.words.front(), "the backup file to read", args, options.file); break;
        case Command::Firmware: error = parseFile(s.words.front(), "the firmware file", args, options.file); break;
        case Command::Factory: error = parseFactoryArguments(args, lengthUnitOf(s), options.factory); break;
        case Command::Output: error = parseOutputArguments(args, s.outputValues, s.yes, options.output); break;
        case Command::Dac: error = parseDacArguments(args, s.dacValues, options.dac); break;
        // Every command without a parser of its own (online, save, info, magnets, fields,
        // factory-reset and factory-store) refuses any extra word and names the first one.
        default:
            if (!args.empty()) error = s.words.front() + " takes no arguments (got " + sensorlink::echoedArgument(args.front()) + ")";
            break;
    }
    // Argument errors are reported before option errors, so "write 1A --attempts 0" reports the
    // missing value rather than the bad attempt count.
    if (error) return UsageError{*error};

    // Options.attempts is set only when --attempts is given; otherwise it keeps the value Options
    // starts with.
    if (s.attempts) {
        const auto attempts = parseWholeNumber(*s.attempts, 1, kMaxAttempts);
        if (!attempts) return UsageError{"--attempts needs a whole number from 1 to " + std::to_string(kMaxAttempts) + ", not " + sensorlink::echoedArgument(*s.attempts)};
        options.attempts = *attempts;
    }
    if (s.noOnline && options.command == Command::Online) return UsageError{"--no-online cannot go with the online command"};
    // --watch counts only with magnets, and --interval needs --watch as well, so "magnets
    // --interval 100" is refused. For every other command options.watch stays false.
    const bool watchesMagnets = s.watch && options.command == Command::Magnets;
    if (s.watch && !watchesMagnets) return UsageError{"--watch applies only to the magnets command"};
    if (s.interval && !watchesMagnets) return UsageError{"--interval applies only to magnets --watch"};
    if (s.interval) {
        const auto interval = parseWholeNumber(*s.interval, kMinIntervalMs, kMaxIntervalMs);
        if (!interval)
            return UsageError{"--interval needs a whole number of milliseconds from " + std::to_string(kMinIntervalMs) +
                              " to " + std::to_string(kMaxIntervalMs) + ", not " + sensorlink::echoedArgument(*s.interval)};
        options.intervalMs = *interval;
    }
    options.watch = watchesMagnets;
    // --inches is accepted for info, factory and output whatever their action, but for magnets
    // only together with --watch.
    if (s.inches && options.command != Command::Info && options.command != Command::Factory &&
        options.command != Command::Output && !watchesMagnets)
        return UsageError{"--inches applies only to the info, factory and output commands and to magnets --watch"};
    // Only the first name in map order is reported: with --span and --err-low both given, the
    // message names --err-low.
    if (options.command != Command::Output && !s.outputValues.empty())
        return UsageError{s.outputValues.begin()->first + " applies only to output N set"};
    // Each DAC option is checked in turn, so the first one given in the order type, at-min, at-max
    // is the one named.
    if (options.command != Command::Dac) {
        if (s.dacValues.type) return UsageError{"--type applies only to dac N set"};
        if (s.dacValues.atMin) return UsageError{"--at-min applies only to dac N set"};
        if (s.dacValues.atMax) return UsageError{"--at-max applies only to dac N set"};
    }
    // The commands that may ask a question. output and dac accept --yes whatever their action,
    // including show, min and max, while factory accepts it only with set.
    const bool asks = options.command == Command::Output || options.command == Command::FactoryReset ||
                      options.command == Command::FactoryStore || options.command == Command::Dac ||
                      (options.command == Command::Factory && options.factory.set);
    if (s.yes && !asks)
        return UsageError{"--yes applies only to output N set, factory set, factory-reset, factory-store and dac"};
    // The code is required for factory-store and refused for every other command, so it is never
    // kept when no command uses it.
    if (options.command == Command::FactoryStore && !s.code)
        return UsageError{"factory-store needs --code CODE, the access code for setting the factory defaults"};
    if (s.code && options.command != Command::FactoryStore)
        return UsageError{"--code applies only to the factory-store command"};
    if (s.partial && options.command != Command::Restore)
        return UsageError{"--partial applies only to the restore command"};
    if (s.verify && options.command != Command::Restore)
        return UsageError{"--verify applies only to the restore command"};
    // Accepted only where writesAndStores shows a read-back that --no-verify could skip.
    if (s.noVerify && !writesAndStores(options))
        return UsageError{"--no-verify applies only to output N set, factory set, dac N set and dac N manual-setup"};
    // Two of the settings are negations: bringOnline is true unless --no-online is given, and
    // readBack is true unless --no-verify is given.
    options.bringOnline = !s.noOnline;
    options.verbose = s.verbose;
    options.lengthUnit = lengthUnitOf(s);
    options.partial = s.partial;
    options.verify = s.verify;
    options.readBack = !s.noVerify;
    options.yes = s.yes;
    if (s.code) options.accessCode = *s.code;
    if (s.log) options.logFile = *s.log;

    // Checked before chooseSensor, so firmware with --demo gets this message rather than a
    // port-related one.
    if (options.command == Command::Firmware && s.demo)
        return UsageError{"firmware needs a sensor: a demonstration file cannot take a firmware image"};
    // Only commands that need a sensor reach chooseSensor, so "fields" runs with no port and no
    // default.
    if (options.needsSensor()) {
        if (auto sensorError = chooseSensor(s, defaultPort, options)) return UsageError{*sensorError};
    }
    return options;
}

// TAVRIX_VERSION is a string the build must supply, which the #error above enforces; the text ends
// with a newline.
std::string versionText() { return std::string("tavrix ") + TAVRIX_VERSION + "\n"; }

// A raw string literal, so "\\.\COMn" and the quotes appear exactly as typed. Its limits and
// option rules are written by hand: changing kMaxAttempts or the interval bounds does not change
// this text.
std::string helpText() {
    return R"(Usage: tavrix [--port PORT | --demo FILE] [OPTIONS] COMMAND [ARGS]

Talks to a Tavrix Analog position sensor on a serial line.

Commands:
  online                    bring the sensor online and release its write protection
  read FIELD...             read fields; prints one FF:VVVVVVVV line per field
  write FIELD VALUE...      write fields (pairs of FIELD and VALUE)
  save                      store the sensor's parameters in its EEPROM user space
  info                      show the sensor information (outputs, serial number,
                            firmware, length, gradient, cycle time, offset, charge pump)
  magnets                   show both magnet positions in millimetres
  magnets --watch [--interval MS] [--inches]
                            read both magnet positions again and again (every
                            MS milliseconds, default 333) until Ctrl-C: one line
                            per reading, in millimetres (--inches: in inches)
                            with four decimals; "****" for a magnet that no
                            output uses; at the end the spread (largest minus
                            smallest position) of each magnet over the last 60 s
  fields                    list the field catalogue (needs no sensor)
  output N show             show the setup of analog output N (1 or 2) as the output
                            setup view does: one "name: value unit" line per value
  output N set OPTIONS      set up analog output N as the view's Apply Changes does
                            (see "Output setup" below)
  backup FILE               read the 27 parameter fields into the backup file FILE
                            (replaced only once all fields were read)
  restore FILE [--partial] [--verify]
                            write the fields of the backup file FILE to the sensor,
                            then store them in its EEPROM user space; FILE must
                            hold every one of the 27 fields, one FF:VVVVVVVV line
                            each (--partial: the fields it lacks are read from
                            the sensor first and written back unchanged;
                            --verify: then read the 27 fields back and name
                            every field whose value differs from FILE's, with
                            both values, exit status 1)
  factory show              show the factory parameters, one "name: value unit" line
                            each: Serial Number, Length (mm), Cycle Time
                            (hexadecimal), Gradient (uS/in (m/s)), Offset (mm),
                            Charge Pump Stages, VWindow, Filter
  factory set NAME VALUE...
                            set factory parameters, then store them in the EEPROM
                            user space; NAME is a name above (cycle-time,
                            "Cycle Time"); VALUE in the unit shown: Serial Number
                            a whole number; Length and Offset in mm (in with
                            --inches; the length is written in whole mm, the
                            offset in micrometres, both truncated); Cycle Time
                            hexadecimal, one of 07D0 0FA0 1F40 2710 30D4 3A98
                            4E20 61A8 (it sets VWindow to 20, 10, 5 or 2 unless
                            a VWindow follows it); Gradient in uS/in, or in m/s
                            from 2673.68 to 2988.24; Charge Pump Stages 1, 3 or 6;
                            VWindow 0 to 63; Filter 0, 2, 4 or 8. The six fields
                            are read, then written in the order 19 1A 1C 1B 1E 1D,
                            then 0 goes to field 44; a failed write stops there
                            and nothing is stored; then the six fields are read
                            back (see "Read-back" below) and the rows written
                            shown. Each NAME at most once. A gradient whose
                            wire speed lies outside 2673.68 to 2988.24 m/s is
                            asked about first (--yes answers)
  factory-reset [--yes]     reload the parameters set at manufacture (0 to field
                            0x43) after the field setup program's question
  factory-store --code CODE [--yes]
                            make the present parameters the factory defaults
                            (the security code to field 0x42) after the
                            program's question; CODE is the access code the
                            program asks for (letter case ignored, blanks count)
  dac N min, dac N max      drive DAC N (1 or 2) to its lowest or highest count
                            (field 0x48) to measure its output; asks nothing, as
                            the program's buttons do
  dac N manual-setup [--yes]
                            after the program's question, set output N up for a
                            manual DAC calibration (error outputs to the ends of
                            the DAC range, offset and gain 0), then store it and
                            read it back
  dac N set --type TYPE --at-min X --at-max X
                            set DAC N's hardware type and the output it gives at
                            its lowest and highest count (see "DAC calibration")
  firmware FILE             send the sensor into its bootloader (Set of field 0x50,
                            power cycle through RTS) and download the firmware image
                            of FILE (hexadecimal byte values of one or two digits
                            and white space, and nothing else); the file is checked
                            before the sensor is touched; a refused or
                            unanswered Set of 0x50 sends no image byte

Options:
  --port PORT               the sensor's port: COMn, n, \\.\COMn or a device path
                            (/dev/ttyUSB0, or ./NAME in the current folder); not
                            a terminal of the user's own (/dev/tty) nor a file;
                            default: the TAVRIX_PORT environment value
  --demo FILE               use a demonstration file instead of a sensor
  --log FILE                save the communications log to FILE at the end
                            (also when the command failed)
  --attempts N              bring-online attempts (1 to 99, default 3)
  --no-online               do not bring the sensor online and release it first
  --inches                  info, factory, output and magnets --watch: lengths in
                            inches (velocities in in/s)
  --watch                   magnets: read until Ctrl-C (see above)
  --interval MS             magnets --watch: milliseconds from one reading to the
                            next (50 to 3600000, default 333)
  --partial                 restore: accept a FILE that lacks fields of the backup
                            set and keep the sensor's values of those fields
  --verify                  restore: read the fields back and compare them with FILE
  --no-verify               output N set, factory set, dac N set and dac N
                            manual-setup: do not read the fields back after the store
  --yes                     answer Yes to the questions of output N set,
                            factory set, factory-reset, factory-store and dac N
                            manual-setup; without it they are asked on the
                            terminal, and without a terminal the command
                            writes nothing
  --code CODE               factory-store: the access code
  -v, --verbose             show the device opened and every log line on stderr
  -h, --help                show this help
  --version                 show the version

Output setup (output N set; every option is required):
  --function F              inactive, position, velocity (with direction) or
                            velocity-no-direction
  --magnet M                the magnet the output follows: 1 or 2
  --null X, --span X        the setpoints: mm (in with --inches) from the flange
                            for inactive and position, mm/s (in/s) for velocities;
                            for velocity the null is minus the span, for
                            velocity-no-direction 0 (as the view fixes them)
  --out-null X, --out-span X  the output at the null and at the span setpoint
  --err-low X, --err-high X   the output below the null and beyond the span
  --err-other X             the output on any other error
  --yes                     answer Yes to the view's two questions (other error
                            within the output range; magnet 2 for output 1) and
                            to the tool's own (a null or span setpoint outside
                            the measuring length, read from field 1A); without
                            it they are asked on the terminal
Outputs are in volts on a voltage output and in mA on a current output (the
sensor's hardware type says which); they must lie in the output's calibrated
range. The checks are those of the view; a refused entry exits with status 2
and the view's message, and nothing is written. The fields are written in the
view's order and then stored in the EEPROM user space (field 0x44); a failed
write exits with status 1 naming the field, without storing.

DAC calibration (dac N set; every option is required):
  --type TYPE               current (20 mA), voltage (unipolar, +10 V), bipolar
                            (+/- 10 V) or, for DAC 2 only, inactive; DAC 2 is
                            inactive or of DAC 1's type, and a DAC 2 of another
                            type is refused; a new type for DAC 1 takes an
                            active DAC 2 along
  --at-min X, --at-max X    the output at the DAC's lowest and highest count as
                            measured, in volts, or mA for a current type
The sensor's hardware configuration and the other DAC's points are read
first and kept; then the configuration and the four points are written and
stored in the EEPROM user space (field 0x44), as the DAC calibration view's
Apply Changes does. A failed write exits with status 1 naming the field,
without storing; so does a failed write of dac N manual-setup.

A store (field 0x44) that the sensor refuses leaves the fields written but
not stored; one that gets no valid answer is told as not confirmed, for the
sensor may have stored them all the same. Either exits with status 1.

Read-back (output N set, factory set, dac N set, dac N manual-setup): after
the store every field written is read back, for a sensor may acknowledge a
write and keep its old value. A field that holds another value exits with
status 1, each such field named with the value written and the value the
sensor holds; --no-verify skips the read-back.

FIELD is a hexadecimal field number (1A or 0x1A; 10 means 0x10) or a field name
from 'tavrix fields' ("Measuring Length", measuringlength). VALUE is decimal
(-2147483648 to 4294967295) or hexadecimal after 0x (0xFFFFFFFF).

Every command but 'online' and 'fields' first brings the sensor online and
writes the security release (field 0x41), unless --no-online is given.

backup, restore and firmware show a progress bar on stderr when it is a
terminal (not with --verbose). A restore or firmware FILE must be a regular
file (not a pipe or a device); it is read once. A backup FILE and the --log
file are tried in their folder before the sensor is touched, and the log
must not be the command's own file. --demo cannot stand in for a sensor
for firmware.

Interrupts: Ctrl-C (SIGINT), SIGTERM and SIGHUP (the terminal or the remote
session closed) are one and the same. An interrupted run says so on stderr
and exits with status 130, whatever it was doing: asking, opening the port,
bringing the sensor online or running any command. An interrupted backup
stops reading at once and writes no file (an existing FILE is left as it
was); an interrupted restore writes no further field, stores those written
in the EEPROM user space and says how many they were. A firmware download
runs to its end after a first interrupt (the exit status is the
download's); a second one gives it up (130), leaving the sensor in its
bootloader. magnets --watch ends with its spread (status 0). A further
interrupt ends the program at once. When standard error is gone after a
hang-up, its messages end the --log file instead.

Exit status:
  0    success
  1    an exchange failed or the sensor could not be brought online (also a
       field that backup cannot read or restore cannot write, and a firmware
       download the bootloader did not accept; for restore --verify, a field
       read back with another value than the file's, and for output N set,
       factory set, dac N set and manual-setup one read back with another
       value than written or one that cannot be read back; for magnets
       --watch, a position that could not be read at least once, or a lost
       line, which ends it)
  2    usage error or bad input (an option, or a factory parameter, given
       twice is one): also a log file or backup FILE that cannot be
       written, a log file that is the command's own file, a restore FILE
       that cannot be read, is not a backup file or
       lacks fields of the backup set (without --partial), and
       a firmware FILE that cannot be read or holds no whole frames of at most
       262144 bytes in all (nothing is sent to the sensor then); also
       output N set and dac N set entries that the checks refuse, a wrong
       factory-store access code ("The password is not correct!") or a
       question not answered Yes (nothing is written then)
  3    the port or the demonstration file cannot be opened
  130  interrupted by Ctrl-C, SIGTERM or SIGHUP (see "Interrupts" above; a
       firmware download only when a second interrupt gave it up)
Output that cannot be written to stdout or stderr makes a successful run
exit with status 1.
)";
}

}  // namespace tavrix
