// Fuzz target: the tool's command line. The input is the words of a command
// line separated by NUL bytes; when its first byte is odd, the first word is
// the default port (TAVRIX_PORT). Whatever is accepted lies in its ranges:
// attempts from 1 to 99, one sensor (a COM port, a device path or a
// demonstration file) exactly for the commands that talk to one, the
// arguments that belong to the command and no others; the fields and values
// of read and write, given again in hexadecimal, give the same options.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "command_line.h"

namespace {

using tavrix::Command;
using tavrix::Options;

void require(bool holds) {
    if (!holds) __builtin_trap();
}

bool isComName(const std::string& port) {
    if (!port.starts_with("COM") || port.size() < 4 || port[3] == '0') return false;
    return port.find_first_not_of("0123456789", 3) == std::string::npos;
}

// A word given, or the value of a "--name=value" word.
bool isGiven(const std::string& text, const std::vector<std::string>& words) {
    for (const auto& w : words)
        if (w == text || w.ends_with("=" + text)) return true;
    return false;
}

std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// read and write given again as hexadecimal numbers give the same fields and values.
void checkFieldsRoundTrip(const Options& options) {
    std::vector<std::string> args{"--port", "COM1"};
    if (options.command == Command::Read) {
        args.push_back("read");
        for (const uint8_t field : options.readFields) args.push_back(hex(field, 2));
    } else {
        args.push_back("write");
        for (const auto& w : options.writes) {
            args.push_back(hex(w.field, 2));
            args.push_back(hex(static_cast<uint32_t>(w.value), 8));
        }
    }
    const auto again = tavrix::parseCommandLine(args, std::nullopt);
    const auto* parsed = std::get_if<Options>(&again);
    require(parsed && parsed->readFields == options.readFields && parsed->writes == options.writes);
}

// A relative path given (one with a slash) is taken from the current folder.
bool isRelativeGiven(const std::string& port, const std::vector<std::string>& words) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec);
    if (ec) return false;
    for (const std::string& word : words) {
        // The word, or the value after "--port=".
        for (const std::string& value : {word, word.substr(word.find('=') + 1)})
            if (value.find('/') != std::string::npos && (folder / value).lexically_normal().string() == port)
                return true;
    }
    return false;
}

void checkOptions(const Options& o, const std::vector<std::string>& words) {
    require(o.attempts >= 1 && o.attempts <= 99);
    if (o.needsSensor()) {
        require(o.port.empty() != o.demoFile.empty());
        require(o.port.empty() || isComName(o.port) ||
                (o.port.size() > 1 && o.port[0] == '/' && (isGiven(o.port, words) || isRelativeGiven(o.port, words))));
        require(o.demoFile.empty() || isGiven(o.demoFile, words));
    }
    const bool readOrWrite = o.command == Command::Read || o.command == Command::Write;
    require(o.readFields.empty() == (o.command != Command::Read));
    require(o.writes.empty() == (o.command != Command::Write));
    if (readOrWrite) checkFieldsRoundTrip(o);
    const bool takesFile = o.command == Command::Backup || o.command == Command::Restore || o.command == Command::Firmware;
    require(takesFile ? !o.file.empty() && isGiven(o.file, words) : o.file.empty());
    require(o.lengthUnit == sensorlink::LengthUnit::Millimetres || o.command == Command::Info || o.command == Command::Factory || o.command == Command::Output ||
            (o.command == Command::Magnets && o.watch));
    require(!o.partial || o.command == Command::Restore);
    require(!o.verify || o.command == Command::Restore);
    require(o.command == Command::FactoryStore ? isGiven(o.accessCode, words) : o.accessCode.empty());
    require(!o.yes || o.command == Command::Output || o.command == Command::FactoryReset ||
            o.command == Command::FactoryStore || o.command == Command::Dac);
    if (o.command == Command::Dac) {
        require(o.dac.dac == 1 || o.dac.dac == 2);
        const bool set = o.dac.action == tavrix::DacOptions::Action::Set;
        require(set == !o.dac.type.empty() && set == !o.dac.atMin.empty() && set == !o.dac.atMax.empty());
        require(o.dac.dac == 2 || o.dac.type != "inactive");
    } else {
        require(o.dac == tavrix::DacOptions{});
    }
    require(o.bringOnline || o.command != Command::Online);
    require(o.command != Command::Firmware || o.demoFile.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::vector<std::string> words(1);
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    std::optional<std::string> defaultPort;
    if (data[0] & 1) {
        defaultPort = words.front();
        words.erase(words.begin());
    }
    const auto result = tavrix::parseCommandLine(words, defaultPort);
    if (const auto* error = std::get_if<tavrix::UsageError>(&result)) {
        require(!error->message.empty());
        return 0;
    }
    std::vector<std::string> given = words;
    if (defaultPort) given.push_back(*defaultPort);
    checkOptions(std::get<Options>(result), given);
    return 0;
}
