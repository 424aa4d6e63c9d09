#pragma once
// How the end of a write-and-store (an Apply, a restore) and of a backup is
// worded: how many fields were written or read, and whether they were stored
// or saved. The field setup program (status line and message boxes) and the
// tavrix tool word the restore engine's and the sequence's results with
// these, each putting its own name of the action in front ("Restore ",
// "restore ", "Apply ").
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sensorlink/write_and_store_sequence.h"

namespace sensorlink {

// "complete: 27 fields written and stored"
// "cancelled after 15 of 27 fields: the 15 fields written were stored"
// "stopped after 15 of 27 fields: nothing was stored"
// "stopped after 27 of 27 fields: the 27 fields written were not stored (the sensor refused the store)"
// "stopped after 27 of 27 fields: the store of the 27 fields written was not confirmed: they may or may not be stored"
// "stopped after 0 of 27 fields: the sensor could not be brought online; nothing was written"
// and, after a read-back, what it found. `lineLost`: the line failed under
// the failed request, so that no verdict of the sensor's is known.
std::string writeAndStoreOutcomeText(const WriteAndStoreOutcome& outcome, bool lineLost = false);
// Whether the outcome is worded as complete: every field written and stored.
bool isComplete(const WriteAndStoreOutcome& outcome);

// Whether a failed store is known not to have happened: the sensor refused
// it. A store that got no valid answer (or none on a lost line) may still
// have happened.
bool storeRefused(const WriteAndStoreOutcome& outcome, bool lineLost = false);

// A failed write-and-store as the tool words it after the failed exchange's
// own line, behind the command's name ("dac 2 set "):
// "stopped: nothing was written"
// "stopped: the 2 fields before it were written but not stored in the EEPROM user space (no write to field 0x44)"
// "failed: the fields were written, but the sensor refused to store them in the EEPROM user space"
// "failed: the fields were written, but their store in the EEPROM user space was not confirmed: they may or may
//  not be stored"
// "stopped: the sensor could not be brought online; nothing was written"
// "failed: the fields were written and stored, but could not be read back to verify them"
std::string writeAndStoreFailureText(const WriteAndStoreOutcome& outcome, bool lineLost);

enum class BackupEnd { Complete, Cancelled, Stopped, OutOfStep };
// "complete: 27 fields saved to FILE"
// "cancelled after 3 of 27 fields: no file written"
// "stopped after 3 of 27 fields: no file written"
// "stopped: the sensor answered out of step (...) on every pass: no file written"
std::string backupOutcomeText(BackupEnd end, std::size_t fieldsRead, std::size_t planned, std::string_view file);

// "writing field 0x1A (Measuring Length) failed: refused", where `action` is
// "reading" or "writing" and `failure` says why.
std::string exchangeFailureText(std::string_view action, uint8_t field, std::string_view failure);

}  // namespace sensorlink
