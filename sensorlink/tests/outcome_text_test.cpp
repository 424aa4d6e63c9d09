// How the end of a restore, an Apply and a backup is worded: the counts, and
// whether what was written was stored.
#include "sensorlink/outcome_text.h"

#include <gtest/gtest.h>

namespace {

using sensorlink::WriteAndStoreOutcome;
using Kind = WriteAndStoreOutcome::Kind;

// Every outcome plans 27 fields and carries a Done failure outcome. For a failed store the verdict
// decides the wording: NoResponse, the default, leaves the store unconfirmed, while Refused says
// it was not stored.
WriteAndStoreOutcome outcomeOf(Kind kind, std::size_t written, bool stopped = false,
                               sensorlink::ReplyVerdict verdict = sensorlink::ReplyVerdict::NoResponse) {
    WriteAndStoreOutcome outcome;
    outcome.kind = kind;
    outcome.fieldsPlanned = 27;
    outcome.fieldsWritten = written;
    outcome.stopped = stopped;
    outcome.failure.outcome = sensorlink::RequestOutcome::Done;
    outcome.failure.verdict = verdict;
    return outcome;
}

// In this table, only a stored outcome that was not stopped is complete. The text starts with
// cancelled when stopped is set and with stopped otherwise. With 0 fields written, it says nothing
// was written whatever the kind. One field reads as "the field written" and "it"; more read as
// "the N fields" and "they".
TEST(OutcomeText, SaysHowManyFieldsWereWrittenAndWhetherTheyWereStored) {
    const struct {
        const char* name;
        WriteAndStoreOutcome outcome;
        const char* text;
        bool complete;
    } cases[] = {
        {"complete", outcomeOf(Kind::Stored, 27), "complete: 27 fields written and stored", true},
        {"cancelled part way", outcomeOf(Kind::Stored, 15, true),
         "cancelled after 15 of 27 fields: the 15 fields written were stored", false},
        {"cancelled after one", outcomeOf(Kind::Stored, 1, true),
         "cancelled after 1 of 27 fields: the field written was stored", false},
        {"cancelled before the first", outcomeOf(Kind::Stored, 0, true),
         "cancelled after 0 of 27 fields: nothing was written", false},
        {"a write failed", outcomeOf(Kind::WriteFailed, 15), "stopped after 15 of 27 fields: nothing was stored", false},
        {"the first write failed", outcomeOf(Kind::WriteFailed, 0), "stopped after 0 of 27 fields: nothing was written",
         false},
        {"the store of one field unanswered", outcomeOf(Kind::StoreFailed, 1),
         "stopped after 1 of 27 fields: the store of the field written was not confirmed: it may or may not be stored",
         false},
        {"the store refused", outcomeOf(Kind::StoreFailed, 27, false, sensorlink::ReplyVerdict::Refused),
         "stopped after 27 of 27 fields: the 27 fields written were not stored (the sensor refused the store)", false},
        {"the store unanswered", outcomeOf(Kind::StoreFailed, 27),
         "stopped after 27 of 27 fields: the store of the 27 fields written was not confirmed: they may or may not be "
         "stored",
         false},
        {"not brought online", outcomeOf(Kind::NotOnline, 0),
         "stopped after 0 of 27 fields: the sensor could not be brought online; nothing was written", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sensorlink::writeAndStoreOutcomeText(c.outcome), c.text);
        EXPECT_EQ(sensorlink::isComplete(c.outcome), c.complete);
    }
}

// A backup names its file only when complete; a cancelled or stopped backup gives the count
// reached and says no file was written. exchangeFailureText joins the action, the field in hex
// with its name, and the reason.
TEST(OutcomeText, SaysWhatABackupSavedOrThatItWroteNoFile) {
    using sensorlink::BackupEnd;
    EXPECT_EQ(sensorlink::backupOutcomeText(BackupEnd::Complete, 27, 27, "/tmp/s.dat"),
              "complete: 27 fields saved to /tmp/s.dat");
    EXPECT_EQ(sensorlink::backupOutcomeText(BackupEnd::Cancelled, 3, 27, "/tmp/s.dat"),
              "cancelled after 3 of 27 fields: no file written");
    EXPECT_EQ(sensorlink::backupOutcomeText(BackupEnd::Stopped, 14, 27, "/tmp/s.dat"),
              "stopped after 14 of 27 fields: no file written");
    EXPECT_EQ(sensorlink::exchangeFailureText("writing", 0x1A, "refused"),
              "writing field 0x1A (Measuring Length) failed: refused");
}

}  // namespace
