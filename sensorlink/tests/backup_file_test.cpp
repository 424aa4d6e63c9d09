// The one reader of backup files: what it accepts, what it refuses and how
// its refusal names the line; and the writer whose files it must accept.
#include "sensorlink/backup_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sensorlink/field_catalogue.h"

namespace {

using sensorlink::BackupFileFault;
using sensorlink::FieldValues;
using Fields = std::vector<uint8_t>;

// The first line every backup file must carry exactly; a lower-case spelling is refused.
const std::string kHeader = "~~~TAVRIXANALOG_BACKUP_FILE~~~";
// The 27 fields a backup holds, in file order; 0x0C, 0x18 and 0x19 are not among them.
const Fields kSet = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0D, 0x0E, 0x0F,
                     0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E};

// A complete backup as the engine writes it, spelled out: every field of the
// set with a value of its own, CR LF line ends.
std::string completeBackup() {
    // The header line, then one FF:VVVVVVVV line for each field of kSet, each ended with CR LF.
    std::string text = kHeader + "\r\n";
    for (const char* line : {"01:00000001", "02:000F4240", "03:FFFFFFFF", "04:00000004", "05:00000005", "06:00000006",
                             "07:00000007", "08:00000008", "09:00000009", "0A:0000000A", "0B:0000000B", "0D:0000000D",
                             "0E:0000000E", "0F:0000000F", "10:00000010", "11:00000011", "12:00000012", "13:00000013",
                             "14:00000014", "15:00000015", "16:00000016", "17:00000017", "1A:000003E8", "1B:0000B0C4",
                             "1C:000007D0", "1D:0000001D", "1E:8000001E"})
        text += std::string(line) + "\r\n";
    return text;
}

// The fields of kSet from index present onward; missingAfter(13) gives the 14 fields from 0x0F
// through 0x1E.
Fields missingAfter(std::size_t present) { return Fields(kSet.begin() + static_cast<long>(present), kSet.end()); }

TEST(BackupFileReader, AcceptsWhatTheBackupWritesInEveryLineEndAndLetterCase) {
    const std::string complete = completeBackup();
    const std::string lfOnly = [&] {
        // Drops every CR, so each CR LF becomes a bare LF.
        std::string text;
        for (const char c : complete)
            if (c != '\r') text += c;
        return text;
    }();
    // Each field line is 13 bytes with its CR LF, so header plus 2 plus 13 times 13 bytes ends
    // right after the thirteenth field; a file holding 1E then 01 misses every field but the first
    // and last of kSet.
    const struct {
        const char* name;
        std::string text;
        std::size_t fields;  // the fields read
        Fields missing;
    } cases[] = {
        {"a backup as written", complete, 27, {}},
        {"LF line ends", lfOnly, 27, {}},
        {"no line end after the last line", complete.substr(0, complete.size() - 2), 27, {}},
        {"blank lines after the last field line", complete + "\r\n\n\r\n", 27, {}},
        {"header only", kHeader + "\r\n", 0, kSet},
        {"header only, without its line end", kHeader, 0, kSet},
        {"the first 13 fields, whole lines", complete.substr(0, kHeader.size() + 2 + 13 * 13), 13, missingAfter(13)},
        {"the last field first", kHeader + "\r\n1E:00000001\r\n01:00000002\r\n", 2, Fields(kSet.begin() + 1, kSet.end() - 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reading = sensorlink::readBackupText(c.text);
        // Each case is accepted, with the exact count of values taken and the exact list of fields
        // the file lacks, in kSet order.
        ASSERT_TRUE(reading.accepted()) << reading.problemText();
        EXPECT_EQ(reading.values.size(), c.fields);
        EXPECT_EQ(reading.missing, c.missing);
    }
    // The values, as two's complement and from either letter case.
    const auto read = sensorlink::readBackupText(complete);
    // Values are kept as unsigned 32-bit numbers, so FFFFFFFF reads as 0xFFFFFFFF and not as -1.
    EXPECT_EQ(read.values.at(0x03), 0xFFFFFFFFu);
    EXPECT_EQ(read.values.at(0x1E), 0x8000001Eu);
    EXPECT_EQ(read.values.at(0x1B), 0xB0C4u);
    // Lower-case hexadecimal digits are taken in field numbers and values alike.
    const auto lower = sensorlink::readBackupText(kHeader + "\r\n1a:0000ffff\r\n0b:deadbeef\r\n");
    EXPECT_EQ(lower.values, (FieldValues{{0x0B, 0xDEADBEEF}, {0x1A, 0xFFFF}}));
}

// Every damaged file is refused whole, and the refusal names the line by
// number and text and says what is wrong with it.
TEST(BackupFileReader, RefusesADamagedFileNamingTheLineAndTheFault) {
    const std::string complete = completeBackup();
    const struct {
        const char* name;
        std::string text;
        BackupFileFault fault;
        std::size_t line;
        const char* message;
    } cases[] = {
        {"empty", "", BackupFileFault::Empty, 0, "it is empty"},
        {"header in lower case", "~~~tavrixanalog_backup_file~~~\r\n01:00000001\r\n", BackupFileFault::NotTheHeader, 1,
         "its first line '~~~tavrixanalog_backup_file~~~' is not ~~~TAVRIXANALOG_BACKUP_FILE~~~"},
        {"no header", "01:00000001\r\n", BackupFileFault::NotTheHeader, 1,
         "its first line '01:00000001' is not ~~~TAVRIXANALOG_BACKUP_FILE~~~"},
        {"the last line cut off", complete.substr(0, complete.size() - 5), BackupFileFault::CutOff, 28,
         "line 28 '1E:80000' is cut off: the file ends inside it"},
        {"cut off after the colon", kHeader + "\r\n1E:", BackupFileFault::CutOff, 2,
         "line 2 '1E:' is cut off: the file ends inside it"},
        {"a short line that has its line end", kHeader + "\r\n1E:00000\r\n", BackupFileFault::NotAFieldLine, 2,
         "line 2 '1E:00000' is not FF:VVVVVVVV (two hexadecimal digits, a colon, eight hexadecimal digits)"},
        {"digits that are not hexadecimal", kHeader + "\r\n01:00000001\r\n02:XYZ\r\n", BackupFileFault::NotAFieldLine, 3,
         "line 3 '02:XYZ' is not FF:VVVVVVVV"},
        {"a whole line with a non-hexadecimal digit", kHeader + "\r\n02:0000000G\r\n", BackupFileFault::NotAFieldLine, 2,
         "line 2 '02:0000000G' is not FF:VVVVVVVV"},
        {"a missing colon", kHeader + "\r\n01:00000001\r\n0500000002\r\n", BackupFileFault::NotAFieldLine, 3,
         "line 3 '0500000002' is not FF:VVVVVVVV"},
        {"a value in 0x form", kHeader + "\r\n1A:0x5DC\r\n", BackupFileFault::NotAFieldLine, 2, "line 2 '1A:0x5DC'"},
        {"a value of nine digits", kHeader + "\r\n1A:000000001\r\n", BackupFileFault::NotAFieldLine, 2, "line 2"},
        {"blanks around the numbers", kHeader + "\r\n1A: 00000001\r\n", BackupFileFault::NotAFieldLine, 2, "line 2"},
        {"a field of three digits", kHeader + "\r\n11A:0000001\r\n", BackupFileFault::NotAFieldLine, 2, "line 2"},
        {"no field number", kHeader + "\r\n:00000001\r\n", BackupFileFault::NotAFieldLine, 2, "line 2 ':00000001'"},
        {"a CR inside a line", kHeader + "\r\n1A:0000\r0001\r\n", BackupFileFault::NotAFieldLine, 2,
         "line 2 '1A:0000\\x0D0001'"},
        {"binary junk, shown escaped", kHeader + "\r\n" + std::string("1A:\0\x01\xFF\x1B[2J\\\x7F", 12) + "\n",
         BackupFileFault::NotAFieldLine, 2, "line 2 '1A:\\x00\\x01\\xFF\\x1B[2J\\\\\\x7F'"},
        {"a long junk line, cut", kHeader + "\n" + std::string(100, 'Z'), BackupFileFault::NotAFieldLine, 2,
         "line 2 'ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ'... is not"},
        {"a blank line between field lines", kHeader + "\r\n01:00000001\r\n\r\n02:00000002\r\n",
         BackupFileFault::BlankLine, 3, "line 3 is empty, and field lines follow it"},
        {"a blank line right after the header", kHeader + "\r\n\r\n01:00000001\r\n", BackupFileFault::BlankLine, 2,
         "line 2 is empty"},
        {"the serial number", kHeader + "\r\n01:00000001\r\n19:0001E240\r\n", BackupFileFault::FieldNotRestored, 3,
         "line 3 '19:0001E240' names field 0x19 (Serial Number), which is not one of the 27 fields a restore writes"},
        {"a field outside the catalogue", kHeader + "\r\n20:00000001\r\n", BackupFileFault::FieldNotRestored, 2,
         "line 2 '20:00000001' names field 0x20, which is not one of the 27 fields a restore writes"},
        {"a command field", kHeader + "\r\n44:00000000\r\n", BackupFileFault::FieldNotRestored, 2, "field 0x44"},
        {"a field named twice", complete + "05:00000001\r\n", BackupFileFault::FieldTwice, 29,
         "line 29 '05:00000001': field 0x05 (DAC Gain - Chan 1) appears twice, in lines 6 and 29"},
        {"a field named twice in either letter case", kHeader + "\r\n1a:00000001\r\n01:00000001\r\n1A:00000001\r\n",
         BackupFileFault::FieldTwice, 4, "appears twice, in lines 2 and 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reading = sensorlink::readBackupText(c.text);
        ASSERT_FALSE(reading.accepted());
        // problem is dereferenced only once the refusal has been asserted.
        EXPECT_EQ(reading.problem->fault, c.fault);
        EXPECT_EQ(reading.problem->line, c.line);
        const std::string message = reading.problemText();
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // Every character of the message is printable ASCII, so raw bytes from the file must
        // appear escaped, as \x00 or \x7F.
        for (const char ch : message) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << "raw byte " << int(ch) << " in " << message;
        // Nothing of a refused file is taken: no values, and no list of fields it lacks.
        EXPECT_TRUE(reading.values.empty()) << "nothing of a refused file is taken";
        EXPECT_TRUE(reading.missing.empty());
    }
}

TEST(BackupFileWriter, WritesTheSetInOrderAndTheReaderTakesItBack) {
    // 0x19 and 0x44 lie outside the backup set, and the fields are given out of order.
    const FieldValues values = {{0x1E, 0x8000001E}, {0x01, 1}, {0x03, 0xFFFFFFFF}, {0x19, 7}, {0x44, 0}};
    const std::string text = sensorlink::backupFileText(values);
    // The writer keeps only the fields of the set and writes them in set order, upper case, with
    // CR LF line ends.
    EXPECT_EQ(text, kHeader + "\r\n01:00000001\r\n03:FFFFFFFF\r\n1E:8000001E\r\n")
        << "fields outside the backup set are not written";
    const auto reading = sensorlink::readBackupText(text);
    ASSERT_TRUE(reading.accepted()) << reading.problemText();
    EXPECT_EQ(reading.values, (FieldValues{{0x01, 1}, {0x03, 0xFFFFFFFF}, {0x1E, 0x8000001E}}));
    // 27 fields less the three written leaves 24 missing.
    EXPECT_EQ(reading.missing.size(), 24u);

    const auto complete = sensorlink::readBackupText(completeBackup());
    ASSERT_TRUE(complete.accepted());
    // Reading the complete backup and writing its values again gives the same text byte for byte,
    // so the reader and the writer agree on order, letter case and line ends.
    EXPECT_EQ(sensorlink::backupFileText(complete.values), completeBackup());
}

}  // namespace
