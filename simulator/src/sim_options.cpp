/*
 * Turns command-line words into SimOptions. Parser looks each word up first among the flags, then
 * among the options that take a value, and the handlers of those options parse and range-check the
 * value into o_. The first error stops the loop and is the only message kept. After the last word,
 * checkCombinations rejects pairs of options that contradict or need each other. parseFieldNumber
 * is shared with the field lists, and simUsage gives the help text.
 */
#include "simulator/sim_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace simulator {
namespace {

// The upper limit for every millisecond option: 600000 ms is ten minutes.
constexpr long kMaxDelayMs = 600000;
// Descriptors 0 to 2 are standard input, output and error, so --ready-fd starts at 3.
constexpr long kFirstFreeDescriptor = 3;
constexpr long kMaxDescriptor = 1 << 20;
// 2000000 mm is 2e9 µm, which stays below the int32 maximum of 2147483647.
constexpr double kMaxMagnetMm = 2000000.0;  // micrometres must fit 32 bits

// Only decimal digits pass, so signs, spaces and "0x" are rejected before strtol runs. errno
// catches values too large for long: "007" gives 7, and "-5" gives nothing.
std::optional<long> parseCount(const std::string& text, long min, long max) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (errno != 0 || value < min || value > max) return std::nullopt;
    return value;
}

// The whole text must be a number, so "250mm" fails the end check and "inf" or "nan" fail
// isfinite. The result is rounded to the nearest micrometre: "0.0005" gives 1, and "1e3" gives
// 1000000.
std::optional<int32_t> parseMillimetresAsUm(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double mm = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(mm) || std::fabs(mm) > kMaxMagnetMm) return std::nullopt;
    return static_cast<int32_t>(std::lround(mm * 1000.0));
}

// Splits the text at commas. An empty item, as in "1A,," or a trailing comma, fails, because
// parseFieldNumber rejects empty text. The numbers before a bad item stay in the set, but the
// error ends parsing anyway. With no comma left, comma - start wraps to a huge count, so substr
// takes the rest of the text.
bool parseFieldList(const std::string& text, std::set<uint8_t>& into) {
    std::size_t start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        const auto field = parseFieldNumber(text.substr(start, comma - start));
        if (!field) return false;
        into.insert(*field);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

class Parser {
public:
    SimOptionsResult run(const std::vector<std::string>& args) {
        // The loop ends at the first error, so later words are never looked at.
        for (std::size_t i = 0; i < args.size() && error_.empty(); ++i) {
            std::string name = args[i];
            std::optional<std::string> inlineValue;
            // Only words starting with "--" are split at '=': "--delay=500" gives --delay with
            // value 500, while "-q=1" stays whole and becomes an unknown option.
            if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name.resize(eq);
            }
            if (const auto flag = flags_.find(name); flag != flags_.end()) {
                if (inlineValue) fail(name + " takes no value");
                else flag->second();
                continue;
            }
            const auto withValue = valued_.find(name);
            if (withValue == valued_.end()) {
                // A word starting with '-' is an unknown option; any other word is a positional
                // argument, which this program does not take.
                fail(name.rfind("-", 0) == 0 ? "unknown option '" + name + "'"
                                             : "unexpected argument '" + name + "'");
                break;
            }
            // Without '=', the next word is the value even if it looks like an option, so "--link
            // --quiet" makes the link path "--quiet".
            if (!inlineValue && i + 1 >= args.size()) {
                fail(name + " needs a value");
                break;
            }
            // ++i consumes the value word so the loop skips it.
            withValue->second(name, inlineValue ? *inlineValue : args[++i]);
        }
        if (error_.empty()) checkCombinations();
        return SimOptionsResult{o_, error_};
    }

private:
    using Flag = std::function<void()>;
    using Valued = std::function<void(const std::string& name, const std::string& value)>;

    // Only the first message is kept, because the handlers and checkCombinations may call fail
    // again after it.
    void fail(std::string message) {
        if (error_.empty()) error_ = std::move(message);
    }

    // A member pointer lets one handler serve every field-list option. Giving an option twice adds
    // to its set rather than replacing it.
    Valued fieldList(std::set<uint8_t> FaultSettings::*set) {
        return [this, set](const std::string& name, const std::string& value) {
            if (!parseFieldList(value, o_.faults.*set))
                fail(name + ": '" + value + "' is not a list of hexadecimal field numbers (such as 1A,0x49)");
        };
    }

    // The target is overwritten even when the value is bad, leaving it empty.
    Valued magnet(std::optional<int32_t> SimOptions::*target) {
        return [this, target](const std::string& name, const std::string& value) {
            o_.*target = parseMillimetresAsUm(value);
            if (!(o_.*target)) fail(name + ": '" + value + "' is not a position in millimetres");
        };
    }

    void checkCombinations() {
        if (o_.quiet && o_.verbose) fail("--quiet and --verbose exclude each other");
        if (!o_.faults.delayedFields.empty() && o_.faults.replyDelayMs == 0)
            fail("--delay-fields needs --delay");
        if (o_.faults.repeatAfterMs != 0 && o_.faults.repeatedFields.empty()) fail("--repeat-after needs --repeat");
    }

    SimOptions o_;
    std::string error_;
    // The handlers capture this, so the tables belong to this Parser object; parseSimOptions
    // builds a new one for each call.
    const std::map<std::string, Flag> flags_{
        {"--silent", [this] { o_.faults.silent = true; }},
        {"--line-timing", [this] { o_.lineTiming = true; }},
        {"--quiet", [this] { o_.quiet = true; }},
        {"-q", [this] { o_.quiet = true; }},
        {"--verbose", [this] { o_.verbose = true; }},
        {"-v", [this] { o_.verbose = true; }},
        {"--help", [this] { o_.help = true; }},
        {"-h", [this] { o_.help = true; }},
        {"--version", [this] { o_.version = true; }},
    };
    const std::map<std::string, Valued> valued_{
        {"--fields",
         [this](const std::string& name, const std::string& value) {
             if (value.empty()) fail(name + " needs a file name");
             o_.fieldsFile = value;
         }},
        {"--refuse", fieldList(&FaultSettings::refusedFields)},
        {"--malformed", fieldList(&FaultSettings::malformedFields)},
        {"--short", fieldList(&FaultSettings::shortFields)},
        {"--keep", fieldList(&FaultSettings::keptFields)},
        {"--silent-fields", fieldList(&FaultSettings::silentFields)},
        {"--delay-fields", fieldList(&FaultSettings::delayedFields)},
        {"--repeat", fieldList(&FaultSettings::repeatedFields)},
        {"--repeat-after",
         [this](const std::string& name, const std::string& value) {
             const auto ms = parseCount(value, 0, kMaxDelayMs);
             if (!ms) fail(name + ": '" + value + "' is not a number of milliseconds (0 to 600000)");
             else o_.faults.repeatAfterMs = static_cast<int>(*ms);
         }},
        {"--delay",
         [this](const std::string& name, const std::string& value) {
             const auto ms = parseCount(value, 0, kMaxDelayMs);
             if (!ms) fail(name + ": '" + value + "' is not a number of milliseconds (0 to 600000)");
             else o_.faults.replyDelayMs = static_cast<int>(*ms);
         }},
        {"--gone-after",
         [this](const std::string& name, const std::string& value) {
             // 1 to 1000000000 fits in int, so the cast below keeps the value.
             const auto n = parseCount(value, 1, 1000000000);
             if (!n) fail(name + ": '" + value + "' is not a number of requests (1 or more)");
             else o_.goneAfterRequests = static_cast<int>(*n);
         }},
        {"--link",
         [this](const std::string& name, const std::string& value) {
             if (value.empty()) fail(name + " needs a path");
             o_.linkPath = value;
         }},
        {"--control",
         [this](const std::string& name, const std::string& value) {
             if (value.empty()) fail(name + " needs a path");
             o_.controlPath = value;
         }},
        {"--ready-fd",
         [this](const std::string& name, const std::string& value) {
             const auto fd = parseCount(value, kFirstFreeDescriptor, kMaxDescriptor);
             if (!fd)
                 fail(name + ": '" + value +
                      "' is not a descriptor number of 3 or above (0 to 2 are standard input, output and error)");
             else o_.readyFd = static_cast<int>(*fd);
         }},
        {"--image-out",
         [this](const std::string& name, const std::string& value) {
             if (value.empty()) fail(name + " needs a file name");
             o_.imageOutPath = value;
         }},
        {"--bootloader-quiet",
         [this](const std::string& name, const std::string& value) {
             // 0 passes here; the usage text says it means the bootloader never ends by itself.
             const auto ms = parseCount(value, 0, kMaxDelayMs);
             if (!ms) fail(name + ": '" + value + "' is not a number of milliseconds (0 to 600000)");
             else o_.bootloaderQuietMs = static_cast<int>(*ms);
         }},
        {"--magnet1", magnet(&SimOptions::magnet1Um)},
        {"--magnet2", magnet(&SimOptions::magnet2Um)},
    };
};

}  // namespace

// The prefix is stripped only when something follows it, so "0x" alone keeps its 'x' and fails.
// One or two hex digits are accepted: "F" gives 15, "0x49" gives 0x49, and "100" is rejected.
// Because the digits are checked first, stoul cannot throw.
std::optional<uint8_t> parseFieldNumber(const std::string& text) {
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits = digits.substr(2);
    if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    return static_cast<uint8_t>(std::stoul(digits, nullptr, 16));
}

// Each call parses with a fresh Parser, so nothing carries over from an earlier call.
SimOptionsResult parseSimOptions(const std::vector<std::string>& args) { return Parser().run(args); }

std::string simUsage() {
    return R"(Usage: tavrix-sensor-sim [options]
Serves a simulated analog position sensor on a pseudo-terminal. The first
line printed is the path of the terminal to open as the sensor's serial port.
Runs until interrupted (SIGINT or SIGTERM).

Options:
  --fields FILE          load "%02X:%08X" field lines (a backup or demonstration
                         file) as the sensor's stored values
  --magnet1 MM           position of magnet 1 in millimetres (default 250)
  --magnet2 MM           position of magnet 2 in millimetres (default 750)
  --silent               answer nothing
  --silent-fields F,...  do not answer requests for these fields
  --refuse F,...         refuse requests for these fields (15 0D)
  --malformed F,...      end replies for these fields with 0A instead of 0D
  --short F,...          cut replies for these fields short
  --keep F,...           acknowledge Sets of these fields but keep their old
                         values (a sensor that does not take a restore)
  --delay MS             start every reply MS milliseconds late
  --delay-fields F,...   delay only the replies for these fields
  --repeat F,...         send the reply to requests for these fields twice
  --repeat-after MS      send that repeat MS milliseconds after the reply
                         began (default 0: right after it)
  --gone-after N         answer N requests, then close the line when the
                         client sends again or lets go of it, and exit
  --line-timing          take 4800-baud time for every byte in both directions
  --link PATH            make PATH a symbolic link to the terminal while running
                         (a link left by a simulator that is gone is replaced);
                         PATH.lock is held meanwhile, and a second simulator
                         with the same PATH is refused and changes nothing
  --control PATH         switch the sensor's supply through a Unix-domain
                         socket at PATH (a stale socket there is replaced;
                         removed at exit): each line "OFF" or "ON" (any
                         case) cuts or restores the supply and is answered
                         "OK"; anything else "ERROR unknown command". While
                         off the sensor answers nothing and loses what it
                         receives; on power-up it restarts as after a power
                         cycle
  --bootloader-quiet MS  the bootloader ends by itself (the sensor restarts as
                         at power-up) after MS milliseconds without a byte,
                         since a pseudo-terminal carries no power cycle;
                         0: never (default 2000)
  --ready-fd N           once the terminal, the link and the control socket
                         are there, write the terminal's path as a line to
                         the open descriptor N (3 or above) and close it; a
                         start that fails closes it without a line
  --image-out FILE       at exit, write the firmware image the bootloader
                         received (the bytes of the acknowledged frames)
  -q, --quiet            no messages on stderr apart from errors
  -v, --verbose          log every frame received and every reply on stderr
  -h, --help             show this text
      --version          show the version
Field numbers are hexadecimal: 1A or 0x1A.
)";
}

}  // namespace simulator
