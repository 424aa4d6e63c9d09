#pragma once
// "Write these fields in order, stop at the first failure, then store them
// in the sensor's EEPROM user space (0 to field 0x44)", followed by a read of
// every field written, compared with what was written: a sensor may
// acknowledge a write and keep its old value, and only the read-back shows
// it.
//
// Every write sequence runs on it (an Apply in a view, a restore, the tool's
// set commands), and so it keeps the rule that a sensor takes writes only
// once it is online: a sensor that restarted (its supply switched off and
// on) or sits behind a line opened anew answers nothing but the
// programming-mode request, and its write protection is set again. The
// sequence therefore starts by bringing the sensor online and releasing its
// write protection when its caller knows that the sensor may not be online
// (BringOnline::First; TavrixAnalogSerialDevice::needsBringingOnline), and
// does the same when the sensor leaves the first write wholly unanswered,
// before any field is written: a restart the program could not see. Either
// happens at most once, and never after a field was written (the power
// cycle of a bring-online would undo the writes before it).
//
// Its values and acknowledgements are trusted only when the line stayed in
// step throughout: the sequence ends with a quiet check of the line
// (sensorlink/in_step_pass.h), and says NotConfirmed when that fails.
//
// A pure step machine, with no device, thread or window in it: next() names
// the one request to run now, take() consumes that request's result. Any
// caller drives it the same way (the tool on a blocking requester, a view
// from its completion handler, the restore engine on its thread), and a
// table of results tests it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "sensorlink/device_request.h"
#include "sensorlink/field_difference.h"
#include "sensorlink/field_write.h"
#include "sensorlink/request_runner.h"

class TavrixAnalogSerialDevice;

namespace sensorlink {

// Whether the fields written are read back after the store.
enum class ReadBack { Compare, Skip };

// Whether the sequence brings the sensor online before its first write, or
// only when that write goes wholly unanswered.
enum class BringOnline { WhenFoundSilent, First };

// First when `device` knows that the sensor may not be online
// (needsBringingOnline), else WhenFoundSilent: how every caller starts a
// sequence on a device.
BringOnline bringOnlineFor(const TavrixAnalogSerialDevice& device);

struct WriteAndStoreOutcome {
    enum class Kind {
        Stored,          // written and stored; held as written, when compared
        WriteFailed,     // a write failed: the fields before it are written, none is stored
        StoreFailed,     // the fields are written, the store failed
        ReadBackFailed,  // written and stored, but a read-back failed: not compared
        NotTaken,        // written and stored, but the sensor holds other values (notTaken)
        NotOnline,       // the sensor could not be brought online (field 0x40) or released (0x41): nothing written
        // Every reply said written and stored, but the line was found out of
        // step meanwhile: one of those replies may have been another
        // request's, so whether the fields are written and stored is not
        // confirmed (sensorlink/in_step_pass.h).
        NotConfirmed,
    };
    Kind kind = Kind::Stored;
    // The field of the request that failed (0x44 for the store, 0x40 for a
    // bring-online) and its result.
    uint8_t field = 0;
    RequestResult failure;
    std::size_t fieldsPlanned = 0;  // the writes the sequence was given
    std::size_t fieldsWritten = 0;
    // The sequence brought the sensor online before its first write.
    bool broughtOnline = false;
    std::size_t fieldsCompared = 0;
    // The fields the sensor did not take, in the order first written, each
    // with the value written and the value it holds.
    std::vector<FieldDifference> notTaken;
    // stopWriting() ended the writes early; the fields after fieldsWritten
    // were not written.
    bool stopped = false;

    bool ok() const { return kind == Kind::Stored; }
    bool stored() const { return kind == Kind::Stored || kind == Kind::ReadBackFailed || kind == Kind::NotTaken; }
};

class WriteAndStoreSequence {
public:
    // `writes` in the order they go to the sensor; a field written twice is
    // read back once and compared with its last value.
    explicit WriteAndStoreSequence(std::vector<FieldWrite> writes, ReadBack readBack = ReadBack::Compare,
                                   BringOnline bringOnline = BringOnline::WhenFoundSilent);

    // The request to run now; nothing once the sequence has ended.
    std::optional<DeviceRequest> next() const;
    // The result of the request next() named. A result that is not ok() ends
    // the sequence at that request. Ignored once the sequence has ended.
    void take(const RequestResult& result);
    // Before the store: no further field is written (nor the sensor brought
    // online); those written so far are stored and read back as usual. With
    // none written, the sequence ends with nothing stored. (A cancelled
    // restore keeps what it wrote.)
    void stopWriting();

    bool finished() const { return phase_ == Phase::Finished; }
    // The store has not begun: the sequence is writing fields or bringing
    // the sensor online to write them.
    bool writing() const {
        return phase_ == Phase::Writing || phase_ == Phase::BringingOnline || phase_ == Phase::Releasing;
    }
    std::size_t fieldsWritten() const { return outcome_.fieldsWritten; }
    // What happened; complete once finished().
    const WriteAndStoreOutcome& outcome() const { return outcome_; }

private:
    enum class Phase { BringingOnline, Releasing, Writing, Storing, ReadingBack, ConfirmingInStep, Finished };
    using Kind = WriteAndStoreOutcome::Kind;

    void onlineTaken(const RequestResult& result);
    void releaseTaken(const RequestResult& result);
    void writeTaken(const RequestResult& result);
    void storeTaken(const RequestResult& result);
    void readTaken(const RequestResult& result);
    void confirmTaken(const RequestResult& result);
    // The sequence ended as `kind` once the line is confirmed in step.
    void confirmThenFinish(Kind kind);
    void afterWrites();
    void fail(Kind kind, uint8_t field, const RequestResult& result);
    void finish(Kind kind);

    std::vector<FieldWrite> writes_;
    ReadBack readBack_;
    Phase phase_ = Phase::Writing;
    std::size_t index_ = 0;           // into writes_ while writing, into readOrder_ while reading back
    std::vector<uint8_t> readOrder_;  // the fields written, each once, in the order first written
    FieldValues written_;             // the last value written to each
    FieldValues held_;                // the values read back
    WriteAndStoreOutcome outcome_;
    // The device's out-of-step count at the first result taken, and the
    // outcome waiting for the closing check.
    std::optional<uint64_t> outOfStepAtStart_;
    Kind confirmedKind_ = Kind::Stored;
};

}  // namespace sensorlink
