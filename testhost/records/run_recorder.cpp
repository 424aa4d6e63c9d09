/*
 * Moves a run's records through the journal and into the production database. journal appends each
 * record to the spool and notes its id. send stores it over one lazily opened connection and then
 * takes its journal entry out. keep leaves a record in the journal with a reason. The first failed
 * store is remembered in unavailable_, and every later send of the run goes straight to keep.
 * After the first successful store, send also flushes what earlier runs left in the spool, once
 * per recorder.
 */
#include "run_recorder.h"

#include <sstream>

#include "db_flush.h"
#include "run_record_spool.h"

namespace host {

RunRecorder::RunRecorder(ProductionDatabase database, std::string spoolPath, std::ostream& err)
    : database_(std::move(database)), spoolPath_(std::move(spoolPath)), err_(err) {}

void RunRecorder::tell(const std::string& reason) {
    // insert().second is false for a reason already said, so each distinct reason reaches the
    // error stream once.
    if (told_.insert(reason).second) err_ << "tavrix-host: run not recorded: " << reason << "\n";
}

std::optional<std::string> RunRecorder::openAndCheck() {
    if (auto failure = openProductionDatabase(connection_, database_)) return failure;
    // open_ is set as soon as the connection opens, before the table check, so a failed check is
    // not repeated by a later store.
    open_ = true;
    auto missing = missingRunRecordTables(connection_, database_);
    if (auto* failure = std::get_if<std::string>(&missing)) return *failure;
    const auto& tables = std::get<std::vector<std::string>>(missing);
    if (!tables.empty()) return missingTablesText(database_, tables);
    return std::nullopt;
}

std::optional<std::string> RunRecorder::store(const RunRecord& record) {
    if (!open_) {
        if (auto failure = openAndCheck()) return failure;
    }
    // Any failure, not only a lost connection, leads to one reconnect and retry; only the second
    // failure's text is reported.
    auto stored = storeRunRecord(connection_, record);
    if (std::holds_alternative<StoreResult>(stored)) return std::nullopt;
    // A connection lost since the last record gets one more chance on a
    // connection of its own; the id keeps the record from being stored twice.
    connection_.close();
    open_ = false;
    if (auto failure = openAndCheck()) return failure;
    stored = storeRunRecord(connection_, record);
    if (auto* failure = std::get_if<std::string>(&stored))
        return "cannot write the record to " + database_.description() + ": " + *failure;
    return std::nullopt;
}

std::optional<std::string> RunRecorder::journal(const RunRecord& record) {
    if (!database_.named()) return std::nullopt;
    if (auto failure = spoolRecord(spoolPath_, record, kReasonNotSentYet)) {
        tell("cannot keep the record in the journal: " + *failure);
        return failure;
    }
    // The id is noted only after a successful append; keep and send use this set to know whether a
    // journal entry exists to settle.
    journalled_.insert(record.id);
    return std::nullopt;
}

std::string RunRecorder::keep(const RunRecord& record, const std::string& reason) {
    if (!database_.named()) {
        tell(noDatabaseNamedText());
        return noDatabaseNamedText();
    }
    std::string said = reason;
    // Only a journalled record can wait in the spool; if settling fails, its entry stays in the
    // spool as it was.
    if (!journalled_.count(record.id)) {
        // Not in the journal: nowhere to send it from later.
        said += "; the record is lost";
    } else if (auto failure = settleSpooledRecord(spoolPath_, record.id, reason)) {
        said += "; kept in " + spoolPath_ + " for `tavrix-host db flush` (" + *failure + ")";
    } else {
        said += "; kept in " + spoolPath_ + " for `tavrix-host db flush`";
    }
    tell(said);
    return said;
}

std::optional<std::string> RunRecorder::send(const RunRecord& record) {
    if (!database_.named()) {
        const std::string reason = noDatabaseNamedText();
        tell(reason);
        return reason;
    }
    // Once unavailable_ holds a reason, store is not tried again, and that same reason is passed
    // to keep for each later record.
    if (!unavailable_) unavailable_ = store(record);
    if (unavailable_) return keep(record, *unavailable_);
    // erase returns how many ids it removed, so only journalled records are settled; the id is
    // gone either way, so a failed settle is not retried here.
    if (journalled_.erase(record.id) > 0) {
        // In the database now: a journal entry left behind would be sent
        // again by a flush and found there, so this failure costs nothing.
        if (auto failure = settleSpooledRecord(spoolPath_, record.id, std::nullopt))
            err_ << "tavrix-host: note: the record is in " << database_.description()
                 << "; its journal entry stays for the next flush to find there: " << *failure << "\n";
    }
    if (!leftoversSent_ && spoolHoldsRecords(spoolPath_)) {
        // The flag is set before the flush, so even a flush that reports problems runs once per
        // recorder.
        leftoversSent_ = true;
        std::ostringstream sent, problems;
        flushSpool(spoolPath_, sent, problems);
        err_ << "tavrix-host: records left in the journal by earlier runs: " << sent.str() << problems.str()
             << std::flush;
    }
    return std::nullopt;
}

}  // namespace host
