/*
 * Steps a write-and-store through its phases one request at a time: next() gives the request of
 * the current phase, and take() judges its result and moves to the next phase, until Finished ends
 * the caller's loop. The phases run: bring online if wanted, security release, each field write,
 * store, then optionally a read-back of the written fields, and finally a check that the line
 * stayed in step. stopWriting() ends the write phase early, and what was written is still stored.
 * Every failure records its field and result in the outcome and finishes.
 */
#include "sensorlink/write_and_store_sequence.h"

#include "sensorlink/field_catalogue.h"
#include "sensorlink/in_step_pass.h"
#include "sensorlink/tavrix_analog_serial_device.h"

namespace sensorlink {
namespace {

// The store command's value: it always goes with 0.
constexpr int32_t kStoreValue = 0;
// A bring-online with the device's default number of attempts.
constexpr int kDefaultAttempts = -1;

// Nothing at all came back: the sensor did not hear the request, as a sensor
// out of programming mode hears none but the programming-mode request.
bool whollyUnanswered(const RequestResult& result) {
    // Done with NoResponse is an exchange that ran but got no byte back, as opposed to one that
    // was refused or not run at all.
    return result.outcome == RequestOutcome::Done && result.verdict == ReplyVerdict::NoResponse;
}

}  // namespace

BringOnline bringOnlineFor(const TavrixAnalogSerialDevice& device) {
    // First brings the sensor online before any write; otherwise it is brought online only if the
    // first write goes wholly unanswered.
    return device.needsBringingOnline() ? BringOnline::First : BringOnline::WhenFoundSilent;
}

WriteAndStoreSequence::WriteAndStoreSequence(std::vector<FieldWrite> writes, ReadBack readBack,
                                             BringOnline bringOnline)
    : writes_(std::move(writes)), readBack_(readBack) {
    outcome_.fieldsPlanned = writes_.size();
    // With no writes the sequence is finished as Stored at once, and next() gives no request at
    // all.
    if (writes_.empty())
        afterWrites();
    else if (bringOnline == BringOnline::First)
        phase_ = Phase::BringingOnline;
}

// Each call gives the same request until take() moves the phase on, so the request can be run
// again as often as wanted.
std::optional<DeviceRequest> WriteAndStoreSequence::next() const {
    switch (phase_) {
        case Phase::BringingOnline: return DeviceRequest::bringOnline(kDefaultAttempts);
        case Phase::Releasing: return DeviceRequest::write(field::kSecurityRelease, kSecurityReleaseCode);
        case Phase::Writing: return DeviceRequest::write(writes_[index_].field, writes_[index_].value);
        case Phase::Storing: return DeviceRequest::write(field::kSaveUserSpace, kStoreValue);
        case Phase::ReadingBack: return DeviceRequest::read(readOrder_[index_]);
        case Phase::ConfirmingInStep: return DeviceRequest::confirmInStep();
        case Phase::Finished: break;
    }
    return std::nullopt;
}

void WriteAndStoreSequence::take(const RequestResult& result) {
    // Only the first result taken sets the out-of-step baseline; the confirm at the end compares
    // against it.
    if (!outOfStepAtStart_ && phase_ != Phase::Finished) outOfStepAtStart_ = result.outOfStepCount;
    switch (phase_) {
        case Phase::BringingOnline: onlineTaken(result); break;
        case Phase::Releasing: releaseTaken(result); break;
        case Phase::Writing: writeTaken(result); break;
        case Phase::Storing: storeTaken(result); break;
        case Phase::ReadingBack: readTaken(result); break;
        case Phase::ConfirmingInStep: confirmTaken(result); break;
        case Phase::Finished: break;
    }
}

void WriteAndStoreSequence::stopWriting() {
    // Only the write phase can be stopped; stopping stores the fields already written, or finishes
    // as Stored if there are none.
    if (!writing()) return;
    outcome_.stopped = true;
    afterWrites();
}

void WriteAndStoreSequence::onlineTaken(const RequestResult& result) {
    // Set on failure too, so a later unanswered write never brings the sensor online a second
    // time.
    outcome_.broughtOnline = true;
    if (!result.ok()) return fail(Kind::NotOnline, field::kProgrammingMode, result);
    phase_ = Phase::Releasing;
}

void WriteAndStoreSequence::releaseTaken(const RequestResult& result) {
    if (!result.ok()) return fail(Kind::NotOnline, field::kSecurityRelease, result);
    phase_ = Phase::Writing;
}

void WriteAndStoreSequence::writeTaken(const RequestResult& result) {
    const FieldWrite& w = writes_[index_];
    if (!result.ok()) {
        // Nothing written yet and not one byte back: the sensor may have
        // restarted since it was last brought online. Bringing it online now
        // undoes nothing; the first field is written again after it.
        if (outcome_.fieldsWritten == 0 && !outcome_.broughtOnline && whollyUnanswered(result)) {
            // index_ is left unchanged, so the same first field is written again once the sensor
            // is online and released.
            phase_ = Phase::BringingOnline;
            return;
        }
        return fail(Kind::WriteFailed, w.field, result);
    }
    // readOrder_ keeps the order of first writes, so a field written twice is read back once,
    // against its last value in written_.
    if (written_.count(w.field) == 0) readOrder_.push_back(w.field);
    written_[w.field] = static_cast<uint32_t>(w.value);
    ++outcome_.fieldsWritten;
    if (++index_ == writes_.size()) afterWrites();
}

void WriteAndStoreSequence::afterWrites() {
    // Nothing written, nothing to store: the sensor's user space stays as it was.
    if (outcome_.fieldsWritten == 0) return finish(Kind::Stored);
    phase_ = Phase::Storing;
}

void WriteAndStoreSequence::storeTaken(const RequestResult& result) {
    if (!result.ok()) return fail(Kind::StoreFailed, field::kSaveUserSpace, result);
    if (readBack_ == ReadBack::Skip) return confirmThenFinish(Kind::Stored);
    phase_ = Phase::ReadingBack;
    index_ = 0;
}

void WriteAndStoreSequence::readTaken(const RequestResult& result) {
    const uint8_t field = readOrder_[index_];
    if (!result.ok()) return fail(Kind::ReadBackFailed, field, result);
    held_[field] = static_cast<uint32_t>(result.value);
    if (++index_ < readOrder_.size()) return;
    outcome_.fieldsCompared = readOrder_.size();
    outcome_.notTaken = fieldDifferences(readOrder_, written_, held_);
    confirmThenFinish(outcome_.notTaken.empty() ? Kind::Stored : Kind::NotTaken);
}

void WriteAndStoreSequence::confirmThenFinish(Kind kind) {
    confirmedKind_ = kind;
    phase_ = Phase::ConfirmingInStep;
}

void WriteAndStoreSequence::confirmTaken(const RequestResult& result) {
    // Without any result taken, the baseline is 0.
    if (InStepPass(outOfStepAtStart_.value_or(0)).heldBy(result)) return finish(confirmedKind_);
    fail(Kind::NotConfirmed, 0, result);
}

void WriteAndStoreSequence::fail(Kind kind, uint8_t field, const RequestResult& result) {
    // A NotConfirmed failure records field 0, since it belongs to no field.
    outcome_.field = field;
    outcome_.failure = result;
    finish(kind);
}

void WriteAndStoreSequence::finish(Kind kind) {
    outcome_.kind = kind;
    phase_ = Phase::Finished;
}

}  // namespace sensorlink
