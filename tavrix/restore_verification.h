#pragma once
// restore --verify: after the restore and the store, the fields of the
// backup set are read back and compared with the file, as the field setup
// program compares them.
#include <ostream>
#include <string>

#include "exit_codes.h"
#include "sensor_session.h"
#include "sensorlink/parameter_file.h"

namespace tavrix {

// Reads the fields of the backup set and compares them with `fileValues`
// (the file's values as the restore read them; a field the file lacks is not
// compared). Every differing field is named on `err` with both values, and
// the result is kExitExchangeFailed; so is a field that cannot be read.
ExitCode verifyRestore(SensorSession& session, const sensorlink::FieldValues& fileValues, const std::string& file,
                       std::ostream& out, std::ostream& err);

}  // namespace tavrix
