#pragma once
// The spool, the run records' journal: every run record is appended here,
// synced to the disk, before it goes to the production database, and taken
// out once the database has committed it. What stays waits for
// `tavrix-host db flush` (or the next run's start): records the database
// could not take, and those of a process that ended before it could send
// them. The record id makes a second send a no-op. One JSON object a line:
//   {"reason": "why it is not in the database", "spooled": "2024-05-17T09:41:03.250Z",
//    "record": {...}}   (the record as run_record.h writes it)
// Lines are only ever appended whole (one write, flushed to the disk), and
// the file is rewritten whole by the flush; both under the lock file
// <spool>.lock, so that stations and a flush on one machine never mix
// their lines.
#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "run_record.h"

namespace host {

// A spool of a few records a day for years stays far below this; a larger
// file is not one.
inline constexpr std::size_t kMaxSpoolBytes = 256u << 20;

// $XDG_DATA_HOME/tavrix-analog/run-records.spool, else
// ~/.local/share/tavrix-analog/run-records.spool.
std::string defaultSpoolPath();
std::string spoolLockPath(const std::string& spoolPath);

// One line of the spool in JSON (with its line end).
std::string spoolLine(const RunRecord& record, const std::string& reason, const std::string& spooledAt);

// Appends the record under the spool's lock, making the folder when
// missing. Empty, or why it failed (naming the file).
std::optional<std::string> spoolRecord(const std::string& spoolPath, const RunRecord& record, const std::string& reason);

// The reason a record's journal entry gives while it is on its way to the
// database: found by a flush, the process that wrote it ended before the
// database had it.
inline constexpr const char* kReasonNotSentYet = "not sent yet: the run ended before its record reached the database";

// Settles the journal entry of the record `recordId`, under the spool's
// lock: taken out when `reason` is empty (the database has it), else its
// reason replaced. An entry already gone (a flush sent it meanwhile) is no
// error. The file goes once it is empty. Empty, or why it failed.
std::optional<std::string> settleSpooledRecord(const std::string& spoolPath, const std::string& recordId,
                                               const std::optional<std::string>& reason);

// Puts `text` in place of the spool's, whole, by its holder of the lock:
// the file goes when `text` is empty. Empty, or why it failed (naming the
// file).
std::optional<std::string> replaceSpoolText(const std::string& spoolPath, const std::string& text);

// True when the spool holds anything (records waiting, or lines that are
// none).
bool spoolHoldsRecords(const std::string& spoolPath);

struct SpoolEntry {
    std::size_t lineNumber = 0;  // from 1
    std::string line;            // as it stands, without its line end
    // The record and the reason it waits, or what is wrong with the line.
    std::variant<RunRecord, std::string> record;
    std::string reason;
    std::string spooledAt;
};

// The lines of spool text (blank lines dropped).
std::vector<SpoolEntry> parseSpool(const std::string& text);

}  // namespace host
