#pragma once
// The spool: run records that could not be written to the production
// database, waiting for `tavrix-host db flush`. One JSON object a line:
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

// $XDG_DATA_HOME/tavrix-analog/run-records.spool, else
// ~/.local/share/tavrix-analog/run-records.spool.
std::string defaultSpoolPath();
std::string spoolLockPath(const std::string& spoolPath);

// One line of the spool in JSON (with its line end).
std::string spoolLine(const RunRecord& record, const std::string& reason, const std::string& spooledAt);

// Appends the record under the spool's lock, making the folder when
// missing. Empty, or why it failed (naming the file).
std::optional<std::string> spoolRecord(const std::string& spoolPath, const RunRecord& record, const std::string& reason);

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
