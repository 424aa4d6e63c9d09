#include "run_recorder.h"

#include "run_record_spool.h"

namespace host {

RunRecorder::RunRecorder(ProductionDatabase database, std::string spoolPath, std::ostream& err)
    : database_(std::move(database)), spoolPath_(std::move(spoolPath)), err_(err) {}

std::optional<std::string> RunRecorder::openAndCheck() {
    if (auto failure = openProductionDatabase(connection_, database_)) return failure;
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
    auto stored = storeRunRecord(connection_, record);
    if (std::holds_alternative<StoreResult>(stored)) return std::nullopt;
    // A connection lost since the last record gets one more chance on a
    // connection of its own; the id keeps the record from being stored twice.
    connection_.close();
    open_ = false;
    if (auto failure = openAndCheck()) return failure;
    stored = storeRunRecord(connection_, record);
    if (auto* failure = std::get_if<std::string>(&stored)) return "cannot write the record to " + database_.description() + ": " + *failure;
    return std::nullopt;
}

std::optional<std::string> RunRecorder::record(const RunRecord& record) {
    if (!database_.named()) {
        const std::string reason = noDatabaseNamedText();
        if (told_.insert(reason).second) err_ << "tavrix-host: run not recorded: " << reason << "\n";
        return reason;
    }
    if (!unavailable_) unavailable_ = store(record);
    if (!unavailable_) return std::nullopt;

    std::string reason = *unavailable_;
    if (auto failure = spoolRecord(spoolPath_, record, reason))
        reason += "; the record is lost: " + *failure;
    else
        reason += "; kept in " + spoolPath_ + " for `tavrix-host db flush`";
    if (told_.insert(reason).second) err_ << "tavrix-host: run not recorded: " << reason << "\n";
    return reason;
}

}  // namespace host
