/*
 * Keeps a journal of run records on disk as one compact JSON object per line. spoolRecord appends
 * a line under a separate lock file. settleSpooledRecord reads the whole file under the same lock,
 * drops or rewrites the entries of one record and passes the result to replaceSpoolText.
 * replaceSpoolText deletes the file when nothing is left and otherwise writes the new text in its
 * place. parseSpool splits text into SpoolEntry values and keeps each original line, so a line
 * that does not parse survives a rewrite unchanged; spoolLine builds every line that is written.
 */
#include "run_record_spool.h"

#include <QJsonDocument>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/atomic_file.h"
#include "platform/shared_file.h"
#include "platform/user_data_file.h"
#include "platform/whole_file.h"

namespace host {

std::string defaultSpoolPath() {
    return (std::filesystem::path(platform::userDataFolder("tavrix-analog")) / "run-records.spool").string();
}

// The lock is a separate file beside the spool, so unlinking or replacing the spool while the lock
// is held leaves the lock file in place.
std::string spoolLockPath(const std::string& spoolPath) { return spoolPath + ".lock"; }

std::string spoolLine(const RunRecord& record, const std::string& reason, const std::string& spooledAt) {
    const QJsonObject entry{{"reason", QString::fromStdString(reason)},
                            {"spooled", QString::fromStdString(spooledAt)},
                            {"record", recordJson(record)}};
    // Compact output keeps the whole object on one line, which parseSpool needs because it splits
    // on '\n'; the line end is added here, so lines can simply be concatenated.
    return QJsonDocument(entry).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

std::optional<std::string> spoolRecord(const std::string& spoolPath, const RunRecord& record, const std::string& reason) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(spoolPath).parent_path();
    // parent_path is empty for a bare file name, which lives in the current directory and needs no
    // folder; an existing folder leaves the error clear.
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    if (error) return "cannot make the folder " + folder.string() + ": " + error.message();
    // The folder has to exist before this point, because the lock file sits in it beside the
    // spool.
    const platform::FileLock lock(spoolLockPath(spoolPath));
    if (lock.error() != 0) return "cannot lock " + spoolLockPath(spoolPath) + ": " + std::strerror(lock.error());
    // The timestamp is taken while the lock is held; appendDurably returns zero on success, else
    // an errno value.
    if (const int failed = platform::appendDurably(spoolPath, spoolLine(record, reason, utcTimestamp())))
        return "cannot append to " + spoolPath + ": " + std::strerror(failed);
    return std::nullopt;
}

std::optional<std::string> settleSpooledRecord(const std::string& spoolPath, const std::string& recordId,
                                               const std::optional<std::string>& reason) {
    const platform::FileLock lock(spoolLockPath(spoolPath));
    if (lock.error() != 0) return "cannot lock " + spoolLockPath(spoolPath) + ": " + std::strerror(lock.error());
    std::string text;
    // A missing spool means every entry is already gone, for example sent by a flush, so there is
    // nothing to settle.
    if (const int failed = platform::readWholeFile(spoolPath, kMaxSpoolBytes, text)) {
        if (failed == ENOENT) return std::nullopt;
        return "cannot read " + spoolPath + ": " + platform::wholeFileErrorText(failed, kMaxSpoolBytes);
    }
    std::string kept;
    // Lines that did not parse, and records with another id, keep their original text. Every entry
    // with this id is dropped when reason is empty, or rewritten with the new reason but its
    // original spooled time, so a duplicate append is settled too.
    for (const SpoolEntry& entry : parseSpool(text)) {
        const auto* record = std::get_if<RunRecord>(&entry.record);
        if (record == nullptr || record->id != recordId)
            kept += entry.line + "\n";
        else if (reason)
            kept += spoolLine(*record, *reason, entry.spooledAt);
    }
    // An unchanged text means no rewrite. Example: text "A\n" with no match gives kept "A\n". A
    // skipped blank line or a last line without '\n' makes kept differ, so the file is rewritten.
    if (kept == text) return std::nullopt;
    return replaceSpoolText(spoolPath, kept);
}

std::optional<std::string> replaceSpoolText(const std::string& spoolPath, const std::string& text) {
    // Empty text means no entries remain; ENOENT is accepted because the file being gone is the
    // state wanted.
    if (text.empty()) {
        if (::unlink(spoolPath.c_str()) != 0 && errno != ENOENT)
            return "cannot remove the spool " + spoolPath + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (const int failed = platform::writeFileAtomically(spoolPath, text))
        return "cannot rewrite the spool " + spoolPath + ": " + std::strerror(failed);
    return std::nullopt;
}

bool spoolHoldsRecords(const std::string& spoolPath) {
    std::error_code error;
    const auto size = std::filesystem::file_size(spoolPath, error);
    // A missing file or a stat error counts as empty; a single byte, even a blank line, counts as
    // holding records.
    return !error && size > 0;
}

std::vector<SpoolEntry> parseSpool(const std::string& text) {
    std::vector<SpoolEntry> entries;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    // A last line without '\n' runs to the end of the text, and start then passes size, which ends
    // the loop. lineNumber also counts blank lines, so the numbers match the file.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        ++lineNumber;
        SpoolEntry entry;
        entry.lineNumber = lineNumber;
        entry.line = text.substr(start, end - start);
        start = end + 1;
        // Lines of only spaces, tabs or carriage returns are dropped, but they have already been
        // counted.
        if (entry.line.find_first_not_of(" \t\r") == std::string::npos) continue;

        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(entry.line), &parseError);
        const QJsonObject object = document.object();
        // The error offset is reported from 1: an error at offset 0 reads "at character 1".
        if (parseError.error != QJsonParseError::NoError) {
            entry.record = "not JSON: " + parseError.errorString().toStdString() + " at character " +
                           std::to_string(parseError.offset + 1);
        } else if (!document.isObject() || !object["record"].isObject()) {
            entry.record = std::string("no \"record\" object");
        } else {
            // A missing or non-string "reason" or "spooled" becomes an empty string.
            entry.reason = object["reason"].toString().toStdString();
            entry.spooledAt = object["spooled"].toString().toStdString();
            entry.record = recordFromJson(object["record"].toObject());
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace host
