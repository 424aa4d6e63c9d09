#pragma once
// The firmware rules of the production database for one sensor, in two
// moves that the firmware segment makes seconds apart:
//   - findFirmwareRule: the lookup of the enabled rule for the sensor's
//     firmware version, the check of the rule's file and of its Uploads
//     (a count that the next number can follow). It reads only.
//   - countFirmwareUpload: the count of one upload in the rule's Uploads
//     column, exact when several stations count on one rule at once. The
//     segment calls it once the download has begun, not when it is planned.
//
// The count is one transaction whose first statement locks the rule's row
// (an UPDATE that changes nothing: a row lock on PostgreSQL, the database's
// write lock on SQLite); under that lock the rule is read again, checked to
// be the one that was found (one enabled rule, the same file), its Uploads
// checked (a whole number) and the next number written. Another station's
// count waits for the lock and then reads the number this one wrote, so no
// count is lost. The same statements run on both engines.
//
// Threads: the caller's; the connection is used on the thread that opened it.
#include <string>

#include "plugin/table_number.h"

class SQLConnection;

namespace plugin {

// The counts Uploads may hold: after one more, the number still fits the
// column's 16 characters.
constexpr WholeNumberRange kUploadsRange{0, 999'999'999'999'999};

// What the lookup found for one firmware version.
struct FirmwareRule {
    enum class Outcome {
        NoRule,  // no enabled rule for the version: nothing to do
        Failed,  // reason says why; no download
        Found,   // one rule, its file usable, its Uploads a count
    };
    Outcome outcome = Outcome::Failed;
    std::string reason;        // Failed: the text for the abort report
    std::string version;       // the version looked up
    std::string ruleFile;      // Found: the file name as the rule holds it
    std::string firmwareFile;  // Found: that name resolved, the file to download
    long long uploads = 0;     // Found: Uploads as the lookup read it
};

// The count of one upload.
struct FirmwareUploadCount {
    bool counted = false;
    std::string reason;        // not counted: why (nothing was written)
    long long uploadsNow = 0;  // counted: Uploads with this upload in it
};

// On an open connection: looks the version (eight upper-case hexadecimal
// digits) up with "SELECT [Firmware Filename],Uploads FROM [Tavrix Firmware
// Rules] WHERE Enabled = 1 AND [Current SW Rev] = ?", the version bound. Found needs
// exactly one rule, its file usable and its Uploads within kUploadsRange.
// Failures: the connection's message, several rules, a refused file, an
// Uploads that is no count. A relative file name is taken from `baseFolder`
// (the method file's folder); firmwareFile and a refusal name the file so
// resolved. Writes nothing.
FirmwareRule findFirmwareRule(SQLConnection& connection, const std::string& version, const std::string& baseFolder);

// On an open connection: counts one upload for `rule` (a Found rule) in one
// transaction that holds the rule's row. Not counted, with the reason: the
// connection's message (the lock, the count or the commit failed), the rule
// changed since it was found (gone, disabled, doubled or another file), or
// its Uploads is no count now. What fails is rolled back.
FirmwareUploadCount countFirmwareUpload(SQLConnection& connection, const FirmwareRule& rule);

}  // namespace plugin
