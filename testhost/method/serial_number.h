#pragma once
// The specimen's serial number in a method: the variable that holds it,
// whether a segment reads it from the sensor, and a serial number that the
// operator typed or scanned, checked and given to that variable.
#include <optional>
#include <string>

#include "method_plan.h"

namespace host {

// The variable whose value is the serial number: the one the backup
// segment names (SNVar), else "SerialNumber".
std::string serialVariableOf(const MethodPlan& plan);

// A communication segment of the method reads a field into that variable
// (Mode 0): the sensor gives the serial number, no one types it.
bool methodReadsSerialNumber(const MethodPlan& plan);

// The longest serial number taken from an operator.
inline constexpr std::size_t kMaxSerialNumberLength = 64;

// Why a typed serial number cannot be taken, or none. It names a backup
// file and goes into the records: 1 to 64 letters, digits, '-', '_' or
// '.', not beginning with '.'.
std::optional<std::string> serialNumberProblem(const std::string& serialNumber);

// Sets the serial variable to the serial number, adding it as a text
// variable of the method when the method declares none.
void applySerialNumber(const std::string& variable, const std::string& serialNumber);

}  // namespace host
