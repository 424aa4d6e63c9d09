/*
 * Words the results of writing and storing fields, of a backup and of a single field exchange as
 * one-line texts. Small helpers choose singular or plural forms for counts. storeRefused decides
 * whether a failed store is worded as a refusal by the sensor or as unconfirmed.
 */
#include "sensorlink/outcome_text.h"

#include "sensorlink/echoed_argument.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/in_step_pass.h"

namespace sensorlink {
namespace {

using Kind = WriteAndStoreOutcome::Kind;

// Gives "1 field" for one and "n fields" otherwise, including "0 fields".
std::string fields(std::size_t n) { return std::to_string(n) + (n == 1 ? " field" : " fields"); }

// "after 15 of 27 fields"
std::string after(std::size_t done, std::size_t planned) {
    return "after " + std::to_string(done) + " of " + fields(planned);
}

// "the 15 fields written" (or "the field written")
std::string theWritten(std::size_t n) { return n == 1 ? "the field written" : "the " + fields(n) + " written"; }

// "the 15 fields written were stored" (or "the field written was stored")
std::string writtenWere(std::size_t n, std::string_view what) {
    return theWritten(n) + (n == 1 ? " was " : " were ") + std::string(what);
}

// "they may or may not be stored" (it for one field)
std::string mayOrMayNotBeStored(std::size_t n) {
    return std::string(n == 1 ? "it" : "they") + " may or may not be stored";
}

}  // namespace

bool storeRefused(const WriteAndStoreOutcome& outcome, bool lineLost) {
    // A failed store counts as a refusal only when the line stayed up and the request finished
    // with a refused verdict. In any other case the store's fate is unknown.
    return !lineLost && outcome.failure.outcome == RequestOutcome::Done &&
           outcome.failure.verdict == ReplyVerdict::Refused;
}

std::string writeAndStoreFailureText(const WriteAndStoreOutcome& outcome, bool lineLost) {
    const std::size_t written = outcome.fieldsWritten;
    // A store among the writes is a store all the same.
    const bool storeFailed = outcome.kind == Kind::StoreFailed ||
                             (outcome.kind == Kind::WriteFailed && outcome.field == field::kSaveUserSpace);
    if (storeFailed)
        return storeRefused(outcome, lineLost)
                   ? "failed: the fields were written, but the sensor refused to store them in the EEPROM user space"
                   : "failed: the fields were written, but their store in the EEPROM user space was not confirmed: " +
                         mayOrMayNotBeStored(written == 0 ? 2 : written);
    switch (outcome.kind) {
        case Kind::WriteFailed:
            if (written == 0) return "stopped: nothing was written";
            // For example, 3 written gives "stopped: the 3 fields before it were written but not
            // stored ...".
            return std::string("stopped: ") +
                   (written == 1 ? "the field before it was" : "the " + fields(written) + " before it were") +
                   " written but not stored in the EEPROM user space (no write to field 0x44)";
        case Kind::NotOnline: return "stopped: the sensor could not be brought online; nothing was written";
        case Kind::ReadBackFailed:
            return "failed: the fields were written and stored, but could not be read back to verify them";
        default: break;
    }
    return "failed";
}

bool isComplete(const WriteAndStoreOutcome& outcome) { return outcome.ok() && !outcome.stopped; }

std::string writeAndStoreOutcomeText(const WriteAndStoreOutcome& outcome, bool lineLost) {
    const std::size_t written = outcome.fieldsWritten;
    const std::string stoppedAfter = "stopped " + after(written, outcome.fieldsPlanned) + ": ";
    switch (outcome.kind) {
        case Kind::Stored:
            if (!outcome.stopped) return "complete: " + fields(written) + " written and stored";
            // A Stored run that was stopped is worded as a cancellation: 15 of 27 gives "cancelled
            // after 15 of 27 fields: the 15 fields written were stored".
            return "cancelled " + after(written, outcome.fieldsPlanned) + ": " +
                   (written == 0 ? std::string("nothing was written") : writtenWere(written, "stored"));
        case Kind::NotOnline:
            return stoppedAfter + "the sensor could not be brought online; nothing was written";
        // Fields that were written without the store are reported as not stored.
        case Kind::WriteFailed: return stoppedAfter + (written == 0 ? "nothing was written" : "nothing was stored");
        case Kind::StoreFailed:
            return stoppedAfter + (storeRefused(outcome, lineLost)
                                       ? writtenWere(written, "not stored (the sensor refused the store)")
                                       : "the store of " + theWritten(written) + " was not confirmed: " +
                                             mayOrMayNotBeStored(written));
        case Kind::ReadBackFailed:
            return "complete: " + fields(written) + " written and stored, but they could not be read back";
        case Kind::NotTaken:
            // The headline counts the fields read back with other values, out of the fields
            // compared.
            return "complete: " + fields(written) + " written and stored, but " +
                   differencesHeadline("those written", outcome.notTaken.size(), outcome.fieldsCompared);
        case Kind::NotConfirmed:
            return "not confirmed: " + std::string(kOutOfStepText) + ", so " + theWritten(written) +
                   " may or may not be stored as written";
    }
    // Reached only for a kind not listed above.
    return stoppedAfter + "nothing was stored";
}

std::string backupOutcomeText(BackupEnd end, std::size_t fieldsRead, std::size_t planned, std::string_view file) {
    switch (end) {
        case BackupEnd::Complete: return "complete: " + fields(fieldsRead) + " saved to " + echoedFileName(file);
        case BackupEnd::Cancelled: return "cancelled " + after(fieldsRead, planned) + ": no file written";
        case BackupEnd::OutOfStep:
            // OutOfStep means every pass failed that way; any other stop states how far the read
            // got.
            return "stopped: " + std::string(kOutOfStepText) + " on every pass: no file written";
        case BackupEnd::Stopped: break;
    }
    return "stopped " + after(fieldsRead, planned) + ": no file written";
}

std::string exchangeFailureText(std::string_view action, uint8_t field, std::string_view failure) {
    // For example, the action "read" gives "read field 0x0A (name) failed: " followed by the
    // failure text.
    return std::string(action) + " field " + describeField(field) + " failed: " + std::string(failure);
}

}  // namespace sensorlink
