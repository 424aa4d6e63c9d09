/*
 * Reads and writes the backup text, a header line followed by one "FF:VVVVVVVV" line per field.
 * readBackupText walks the text with Lines and stops at the first fault: a wrong header, a blank
 * line with field lines after it, a malformed line (called cut off when it is a true start of a
 * field line that ends the text without its LF), a field outside backupFieldSet, or a field named
 * twice. Otherwise it keeps each value and lists the set's absent fields as missing. Each refusal
 * records its fault, line number and a quoted excerpt, which describeBackupFileProblem turns into
 * a sentence. backupFileText writes the same form in set order.
 */
#include "sensorlink/backup_file.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "devkit/platform_services.h"
#include "sensorlink/field_catalogue.h"

namespace sensorlink {
namespace {

// Two field digits, the colon and eight value digits: 2 + 1 + 8 = 11.
constexpr std::size_t kFieldLineLength = 11;  // "FF:VVVVVVVV"
constexpr std::size_t kColumnOfColon = 2;

// Whether `c` may stand at `column` of a field line.
bool fitsFieldLine(char c, std::size_t column) {
    // A character counts as a digit when hexDigit gives 0 or more for it.
    return column == kColumnOfColon ? c == ':' : Platform::hexDigit(c) >= 0;
}

// Whether `line` is a whole field line, or (`prefixOnly`) the start of one.
bool isFieldLine(std::string_view line, bool prefixOnly) {
    // With prefixOnly a line must be shorter than a whole field line; for example "1A:0000" passes
    // as a start and "1A:00000000" does not. A whole line must be exactly 11 characters. In both
    // cases every character must fit its column.
    if (prefixOnly ? line.size() >= kFieldLineLength : line.size() != kFieldLineLength) return false;
    for (std::size_t i = 0; i < line.size(); ++i)
        if (!fitsFieldLine(line[i], i)) return false;
    return true;
}

uint32_t hexNumber(std::string_view digits) {
    uint32_t value = 0;
    // Each digit adds four bits, so eight digits fill 32 bits exactly; "1A" gives 1 × 16 + 10 =
    // 26. Callers pass only digits that isFieldLine has already checked.
    for (const char c : digits) value = value << 4 | static_cast<uint32_t>(Platform::hexDigit(c));
    return value;
}

// The start of a line as a message may show it: quoted, printable ASCII only,
// other bytes (and the backslash) written as escapes.
std::string shown(std::string_view line) {
    // At most 40 bytes are shown, and a closing "'..." marks a longer line. A tab comes out as
    // \x09 and a backslash is doubled, so the quoted text cannot be misread.
    constexpr std::size_t kShown = 40;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = "'";
    for (const char c : line.substr(0, kShown)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\')
            text += "\\\\";
        else if (byte >= 0x20 && byte < 0x7F)
            text += c;
        else
            text += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
    }
    return text + (line.size() > kShown ? "'..." : "'");
}

// A linear search, which is enough for a set of this size.
bool inBackupSet(uint8_t field) {
    const auto& set = backupFieldSet();
    return std::find(set.begin(), set.end(), field) != set.end();
}

// The lines of a text: ended by LF, a CR at the end of a line dropped; the
// piece after the last LF is a line only when it is not empty (the last line
// may lack its end). `ended` tells whether the line had its LF.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    bool next(std::string_view& line, bool& ended) {
        // Text "A\n" gives one line, because nothing follows the last LF; "A\nB" gives "A" (ended)
        // and then "B" (not ended).
        if (start_ >= text_.size()) return false;
        const std::size_t end = text_.find('\n', start_);
        ended = end != std::string_view::npos;
        line = text_.substr(start_, ended ? end - start_ : std::string_view::npos);
        start_ = ended ? end + 1 : text_.size();
        // The CR is dropped after splitting, so CRLF files compare equal to the header and pass
        // the length check.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return true;
    }

private:
    std::string_view text_;
    std::size_t start_ = 0;
};

// A reading that holds only the problem, with no values and nothing missing.
BackupFileReading refused(BackupFileFault fault, std::size_t line, std::string_view text, uint8_t field = 0,
                          std::size_t firstLine = 0) {
    BackupFileReading reading;
    reading.problem = BackupFileProblem{fault, line, shown(text), field, firstLine};
    return reading;
}

}  // namespace

BackupFileReading readBackupText(std::string_view text) {
    if (text.empty()) return refused(BackupFileFault::Empty, 0, {});
    Lines lines(text);
    std::string_view line;
    bool ended = false;
    // Text that is not empty always yields a first line; text "\n" gives an empty one, which fails
    // as NotTheHeader.
    lines.next(line, ended);
    if (line != kBackupFileHeader) return refused(BackupFileFault::NotTheHeader, 1, line);
    BackupFileReading reading;
    // Indexed by the uint8_t field, so all 256 values fit. Line numbers start at 2 for field
    // lines, so 0 can mark a field not yet seen.
    std::array<std::size_t, 256> lineOfField{};  // 0: not named yet
    std::size_t blankLine = 0;                   // the first blank line of a run of them
    for (std::size_t number = 2; lines.next(line, ended); ++number) {
        if (line.empty()) {
            if (blankLine == 0) blankLine = number;
            continue;
        }
        if (blankLine != 0) return refused(BackupFileFault::BlankLine, blankLine, {});
        if (!isFieldLine(line, false)) {
            // A line is cut off only when it is the last one, without its LF, and a true start of
            // a field line; any other bad line is NotAFieldLine.
            const bool cutOff = !ended && isFieldLine(line, true);
            return refused(cutOff ? BackupFileFault::CutOff : BackupFileFault::NotAFieldLine, number, line);
        }
        const auto field = static_cast<uint8_t>(hexNumber(line.substr(0, kColumnOfColon)));
        if (!inBackupSet(field)) return refused(BackupFileFault::FieldNotRestored, number, line, field);
        // The line that named the field first is kept, so the message can name both lines.
        if (lineOfField[field] != 0)
            return refused(BackupFileFault::FieldTwice, number, line, field, lineOfField[field]);
        lineOfField[field] = number;
        reading.values[field] = hexNumber(line.substr(kColumnOfColon + 1));
    }
    // Missing fields are listed in set order; they are not a refusal.
    for (const uint8_t field : backupFieldSet())
        if (reading.values.count(field) == 0) reading.missing.push_back(field);
    return reading;
}

std::string describeBackupFileProblem(const BackupFileProblem& problem) {
    const std::string line = "line " + std::to_string(problem.line);
    switch (problem.fault) {
        case BackupFileFault::Empty: return "it is empty";
        case BackupFileFault::NotTheHeader:
            return "its first line " + problem.shown + " is not " + kBackupFileHeader;
        case BackupFileFault::CutOff: return line + " " + problem.shown + " is cut off: the file ends inside it";
        case BackupFileFault::NotAFieldLine:
            return line + " " + problem.shown +
                   " is not FF:VVVVVVVV (two hexadecimal digits, a colon, eight hexadecimal digits)";
        case BackupFileFault::BlankLine: return line + " is empty, and field lines follow it";
        case BackupFileFault::FieldNotRestored:
            return line + " " + problem.shown + " names field " + describeField(problem.field) +
                   ", which is not one of the " + std::to_string(backupFieldSet().size()) +
                   " fields a restore writes";
        case BackupFileFault::FieldTwice:
            return line + " " + problem.shown + ": field " + describeField(problem.field) +
                   " appears twice, in lines " + std::to_string(problem.firstLine) + " and " +
                   std::to_string(problem.line);
    }
    // Reached only for a fault value that no case handles.
    return line + " cannot be read";
}

std::string BackupFileReading::problemText() const {
    // An empty string when there is no problem.
    return problem ? describeBackupFileProblem(*problem) : std::string();
}

std::string backupFileText(const FieldValues& values) {
    // CRLF endings throughout, which Lines accepts because it drops the CR.
    std::string text = std::string(kBackupFileHeader) + "\r\n";
    for (const uint8_t field : backupFieldSet()) {
        const auto value = values.find(field);
        // Fields without a value are skipped and so come back as missing. Values for fields
        // outside the backup set are never written.
        if (value == values.end()) continue;
        // 11 characters, CR, LF and the terminating NUL.
        char line[kFieldLineLength + 3];
        // The value is written as its unsigned bits, so -1 becomes FFFFFFFF.
        std::snprintf(line, sizeof line, "%02X:%08X\r\n", field, static_cast<unsigned>(value->second));
        text += line;
    }
    return text;
}

}  // namespace sensorlink
