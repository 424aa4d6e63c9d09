#pragma once
// The tool's command line: a pure translation from the arguments to the
// options of one run, or a usage error that says what was wrong.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dac_arguments.h"
#include "factory_arguments.h"
#include "sensorlink/field_write.h"
#include "sensorlink/length_unit.h"

namespace tavrix {

enum class Command {
    Help, Version, Online, Read, Write, Save, Info, Magnets, Fields, Backup, Restore, Firmware, Factory, Output,
    FactoryReset, FactoryStore, Dac,
};

using sensorlink::FieldWrite;

// output N show | output N set --function F --magnet M --null X ...
struct OutputOptions {
    int output = 1;
    bool set = false;  // false: show
    // set: the value text of each option, by option name ("--null" -> "50")
    std::map<std::string, std::string> values;
    bool yes = false;  // both questions answered Yes
};

struct Options {
    Command command = Command::Help;
    std::string port;      // "COMn" or a device path; empty in demonstration mode
    std::string demoFile;  // set for --demo
    std::string logFile;   // set for --log
    int attempts = 3;
    bool bringOnline = true;  // false with --no-online
    bool verbose = false;
    sensorlink::LengthUnit lengthUnit = sensorlink::LengthUnit::Millimetres;  // --inches
    bool partial = false;  // restore: the fields the file lacks keep the sensor's values
    bool verify = false;   // restore: read the fields back and compare them with the file
    // output N set, factory set, dac N set and manual-setup: read every field
    // written back after the store and compare (off with --no-verify)
    bool readBack = true;
    std::vector<uint8_t> readFields;  // read, in argument order
    std::vector<FieldWrite> writes;   // write, in argument order
    std::string file;                 // backup, restore and firmware: the file to write or read
    FactoryRequest factory;           // factory: show, or the values to set
    bool watch = false;               // magnets: read until interrupted
    int intervalMs = 333;             // magnets --watch: from the start of one reading to the next
    OutputOptions output;             // output
    bool yes = false;                 // factory-reset, factory-store, dac: the questions answered Yes
    std::string accessCode;           // factory-store: the access code as typed
    DacOptions dac;                   // dac

    // Whether the command talks to a sensor (every command but fields, help
    // and version).
    bool needsSensor() const;
};

struct UsageError {
    std::string message;
};

using ParseResult = std::variant<Options, UsageError>;

// `arguments` are the words after the program name; `defaultPort` is the
// port to use when neither --port nor --demo is given (the TAVRIX_PORT
// environment value, or nothing).
ParseResult parseCommandLine(const std::vector<std::string>& arguments, const std::optional<std::string>& defaultPort);

std::string helpText();
std::string versionText();

}  // namespace tavrix
