#pragma once
// The firmware rules of the production database for one sensor: the lookup
// of the enabled rule for its firmware version, the check of the rule's file,
// and the count of the upload in the rule's Uploads column, exact when
// several stations count on one rule at once.
//
// The count is one transaction whose first statement locks the rule's row
// (an UPDATE that changes nothing: a row lock on PostgreSQL, the database's
// write lock on SQLite); under that lock the rule is read again, its Uploads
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

struct FirmwareRuleCount {
    enum class Outcome {
        NoRule,   // no enabled rule for the version: nothing to do
        Failed,   // reason says why; nothing was counted
        Counted,  // one rule, its file usable, its upload counted
    };
    Outcome outcome = Outcome::Failed;
    std::string reason;        // Failed: the text for the abort report
    std::string firmwareFile;  // Counted: the file to download
    long long uploadsNow = 0;  // Counted: Uploads with this upload in it
};

// On an open connection: looks the version (eight upper-case hexadecimal
// digits) up with "SELECT [Firmware Filename],Uploads FROM [Tavrix Firmware
// Rules] WHERE Enabled = 1 AND [Current SW Rev] = '<version>'", and with
// exactly one rule whose file is usable counts its upload. Failures: the
// connection's message (the lookup, the lock, the count or the commit
// failed), several rules, a refused file, an Uploads that is no count, or a
// rule changed between the lookup and the count. A failed count is rolled
// back. A relative file name is taken from `baseFolder` (the method file's
// folder); firmwareFile and a refusal name the file so resolved.
FirmwareRuleCount countFirmwareRule(SQLConnection& connection, const std::string& version,
                                    const std::string& baseFolder);

}  // namespace plugin
