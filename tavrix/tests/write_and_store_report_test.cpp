// How the set commands word the end of a write-and-store sequence that did
// not end stored: what was written, whether it is stored, and whether that
// is known at all.
#include <gtest/gtest.h>

#include <sstream>

#include "sensor_session.h"
#include "write_and_store.h"

namespace {

using Kind = sensorlink::WriteAndStoreOutcome::Kind;
using sensorlink::ReplyVerdict;

// Builds an outcome that ended at the given field with the given kind and verdict; written
// defaults to 3, which is the count the refused-write case expects as "the 3 fields before it",
// while 0 gives "nothing was written".
sensorlink::WriteAndStoreOutcome ended(Kind kind, uint8_t field, ReplyVerdict verdict, std::size_t written = 3) {
    sensorlink::WriteAndStoreOutcome outcome;
    outcome.kind = kind;
    outcome.field = field;
    outcome.fieldsWritten = written;
    // Only the verdict varies between cases; the other failure members stay fixed, so each
    // message's cause wording ("refused", "no response", "invalid reply") comes from the verdict
    // alone.
    outcome.failure = {1, sensorlink::RequestOutcome::Done, 0, verdict, 0};
    return outcome;
}

}  // namespace

// Only a store the sensor refused is told as not stored; an unanswered store, and an invalid reply
// to a write of field 0x44 even under WriteFailed, are both told as maybe stored, while a failed
// read-back still says the fields were stored.
TEST(WriteAndStoreReport, AFailedStoreIsToldAsNotStoredOnlyWhenTheSensorRefusedIt) {
    const struct {
        const char* name;
        sensorlink::WriteAndStoreOutcome outcome;
        const char* err;
    } cases[] = {
        {"a refused write", ended(Kind::WriteFailed, 0x11, ReplyVerdict::Refused),
         "tavrix: writing field 0x11 (DAC Gain - Chan 2) failed: refused\n"
         "tavrix: dac 2 set stopped: the 3 fields before it were written but not stored in the EEPROM user space (no "
         "write to field 0x44)\n"},
        {"a refused first write", ended(Kind::WriteFailed, 0x11, ReplyVerdict::Refused, 0),
         "tavrix: writing field 0x11 (DAC Gain - Chan 2) failed: refused\n"
         "tavrix: dac 2 set stopped: nothing was written\n"},
        {"a read-back unanswered", ended(Kind::ReadBackFailed, 0x11, ReplyVerdict::NoResponse),
         "tavrix: reading field 0x11 (DAC Gain - Chan 2) failed: no response\n"
         "tavrix: dac 2 set failed: the fields were written and stored, but could not be read back to verify them\n"},
        {"a refused store", ended(Kind::StoreFailed, 0x44, ReplyVerdict::Refused),
         "tavrix: writing field 0x44 (Save EEPROM to User Space) failed: refused\n"
         "tavrix: dac 2 set failed: the fields were written, but the sensor refused to store them in the EEPROM user "
         "space\n"},
        {"an unanswered store", ended(Kind::StoreFailed, 0x44, ReplyVerdict::NoResponse),
         "tavrix: writing field 0x44 (Save EEPROM to User Space) failed: no response\n"
         "tavrix: dac 2 set failed: the fields were written, but their store in the EEPROM user space was not "
         "confirmed: they may or may not be stored\n"},
        {"a store among the writes", ended(Kind::WriteFailed, 0x44, ReplyVerdict::Invalid),
         "tavrix: writing field 0x44 (Save EEPROM to User Space) failed: invalid reply\n"
         "tavrix: dac 2 set failed: the fields were written, but their store in the EEPROM user space was not "
         "confirmed: they may or may not be stored\n"},
    };
    // A default-constructed session that was never opened is enough for the report to name the
    // fields.
    const tavrix::SensorSession session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream err;
        // Every case, whatever its kind or verdict, must end with kExitExchangeFailed.
        EXPECT_EQ(tavrix::reportWriteAndStore(c.outcome, "dac 2 set", session, err), tavrix::kExitExchangeFailed);
        // The whole text is compared exactly, trailing newlines included, so any change of wording
        // must be made here too.
        EXPECT_EQ(err.str(), c.err);
    }
}
