/*
 * Sends every record in the spool to the production database and rewrites the spool with what
 * stays. flushSpool locks the spool and reads it whole. It opens the database only when there are
 * entries, then stores each record through storeRunRecord. The remaining text is built from lines
 * that are not records and from records the database refused. FlushCount tallies the three
 * outcomes for the closing summary line.
 */
#include "db_flush.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "host_exit.h"
#include "platform/atomic_file.h"
#include "platform/shared_file.h"
#include "platform/whole_file.h"
#include "production_database.h"
#include "run_record_spool.h"

namespace host {
namespace {

// sent counts records newly stored, foundStored counts records already in the database, and kept
// counts lines left in the spool.
struct FlushCount {
    int sent = 0;
    int foundStored = 0;
    int kept = 0;
};

// The line that stays in the spool for `entry`; a refused record gets the
// refusal as its reason.
std::string keptLine(const SpoolEntry& entry, const std::string& refusal) {
    // A line that stays unchanged keeps its text plus a newline. A refused record is written again
    // with the refusal as its reason and its original spool time.
    if (refusal.empty()) return entry.line + "\n";
    return spoolLine(std::get<RunRecord>(entry.record), refusal, entry.spooledAt);
}

}  // namespace

int flushSpool(const std::string& spoolPath, std::ostream& out, std::ostream& err) {
    const ProductionDatabase database = productionDatabaseFromRegistry();
    std::error_code error;
    if (!std::filesystem::exists(spoolPath, error)) {
        out << "no run records waiting (" << spoolPath << " does not exist)\n";
        return kExitPassed;
    }
    const platform::FileLock lock(spoolLockPath(spoolPath));
    if (lock.error() != 0) {
        err << "tavrix-host: cannot lock " << spoolLockPath(spoolPath) << ": " << std::strerror(lock.error()) << "\n";
        return kExitNoDevice;
    }
    std::string text;
    if (const int failed = platform::readWholeFile(spoolPath, kMaxSpoolBytes, text)) {
        // The file can be gone by the time it is read, after the existence check, so a missing
        // file here is also reported as nothing waiting.
        if (failed == ENOENT) {
            out << "no run records waiting (" << spoolPath << " does not exist)\n";
            return kExitPassed;
        }
        err << "tavrix-host: cannot read the spool " << spoolPath << ": "
            << platform::wholeFileErrorText(failed, kMaxSpoolBytes) << "\n";
        return kExitNoDevice;
    }
    const std::vector<SpoolEntry> entries = parseSpool(text);

    SQLConnection connection;
    // With no entries, no database is opened or needed, so an empty spool flushes even when the
    // registry names no database.
    if (!entries.empty()) {
        if (!database.named()) {
            err << "tavrix-host: " << noDatabaseNamedText() << "\n";
            return kExitBadMethod;
        }
        if (auto failure = openProductionDatabase(connection, database)) {
            err << "tavrix-host: " << *failure << "; the spool stays as it is\n";
            return kExitNoDevice;
        }
        auto missing = missingRunRecordTables(connection, database);
        if (auto* failure = std::get_if<std::string>(&missing)) {
            err << "tavrix-host: " << *failure << "; the spool stays as it is\n";
            return kExitNoDevice;
        }
        // Missing run-record tables stop the flush before any record is tried, so no record gets a
        // refusal reason for a setup problem.
        if (const auto& tables = std::get<std::vector<std::string>>(missing); !tables.empty()) {
            err << "tavrix-host: " << missingTablesText(database, tables) << "; the spool stays as it is\n";
            return kExitBadMethod;
        }
    }

    FlushCount count;
    std::string remaining;
    for (const SpoolEntry& entry : entries) {
        const std::string where = spoolPath + " line " + std::to_string(entry.lineNumber);
        // A line that does not parse as a record keeps its exact text and counts as kept.
        if (const auto* broken = std::get_if<std::string>(&entry.record)) {
            err << "tavrix-host: " << where << " is not a run record (" << *broken << "); kept as it is\n";
            remaining += keptLine(entry, {});
            ++count.kept;
            continue;
        }
        const RunRecord& record = std::get<RunRecord>(entry.record);
        const auto stored = storeRunRecord(connection, record);
        if (const auto* refusal = std::get_if<std::string>(&stored)) {
            const std::string reason = database.description() + " refused it: " + *refusal;
            err << "tavrix-host: " << where << " (record " << record.id << ", " << record.specimen << " of "
                << record.started << "): " << reason << "; kept\n";
            remaining += keptLine(entry, reason);
            ++count.kept;
        } else if (std::get<StoreResult>(stored) == StoreResult::storedBefore) {
            ++count.foundStored;
        } else {
            ++count.sent;
        }
    }

    // Rewritten when a record went, and gone once nothing is left.
    if (remaining != text || remaining.empty()) {
        // When every entry stayed unchanged, remaining equals the text read, and the file is not
        // rewritten.
        if (auto failure = replaceSpoolText(spoolPath, remaining)) {
            err << "tavrix-host: " << *failure
                << " (the records sent are found there again by the next flush and not sent twice)\n";
            return kExitNoDevice;
        }
    }
    out << "sent " << count.sent << " run record(s)";
    if (!entries.empty()) out << " to " << database.description();
    if (count.foundStored > 0) out << "; " << count.foundStored << " were there already";
    out << "; " << count.kept << " kept in " << spoolPath << "\n";
    // Any kept line makes the result kExitFailed, even when other records were sent.
    return count.kept == 0 ? kExitPassed : kExitFailed;
}

}  // namespace host
