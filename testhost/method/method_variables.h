#pragma once
// The method's variables in the host's VariableManager: declared once per
// run of the program, given the file's values again before each specimen so
// that no specimen sees what an earlier one read.
#include <optional>
#include <string>
#include <vector>

#include "host_exit.h"
#include "method_plan.h"

namespace host {

// Removes what an earlier method declared and adds the plan's variables
// (numbers, and texts with the text unit class). A name the host already
// uses ("_TestStatus", "_Time") is refused, naming the key.
std::optional<HostError> declareVariables(const std::vector<VariableDeclaration>& variables);

// The host's own text variables for the run records, of the system kind:
// the firmware versions that the firmware-download segment sets
// (kFirmwareBeforeVariable, kFirmwareAfterVariable). After declareVariables.
void declareRecordVariables();

// Every variable back to the file's value, the record variables empty.
void restoreVariables(const std::vector<VariableDeclaration>& variables);

}  // namespace host
