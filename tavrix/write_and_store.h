#pragma once
// The tool's side of the write-and-store sequence: run on the session one
// request at a time, and its end told on standard error with the exit
// code. output N set, factory set, dac N set and dac N manual-setup end so;
// restore --verify words its differences the same way.
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "exit_codes.h"
#include "sensor_session.h"
#include "sensorlink/write_and_store_sequence.h"

namespace tavrix {

// Writes `writes` in order, stores them in the EEPROM user space and, with
// `readBack`, reads every one back and compares.
sensorlink::WriteAndStoreOutcome writeAndStore(SensorSession& session, std::vector<sensorlink::FieldWrite> writes,
                                               bool readBack);

enum class Exchange { Read, Write };
// The first line of a failed exchange, as the command words it.
using ExchangeFailureLine =
    std::function<void(std::ostream& err, Exchange exchange, uint8_t field, const std::string& failure)>;
// "tavrix: writing field 0x1A (Measuring Length) failed: refused"
void reportExchangeFailureLine(std::ostream& err, Exchange exchange, uint8_t field, const std::string& failure);

// Tells what went wrong, naming the command (`command`: "output 1 set"),
// and returns kExitSuccess only when every field was written and stored and,
// where read back, holds the value written; kExitExchangeFailed otherwise.
ExitCode reportWriteAndStore(const sensorlink::WriteAndStoreOutcome& outcome, const std::string& command,
                             const SensorSession& session, std::ostream& err,
                             const ExchangeFailureLine& failureLine = reportExchangeFailureLine);

// "tavrix: <when> the sensor holds other values than <than> in 2 of 27
// fields:", then a line for each field with both values, the wanted one
// named `wantedIs` ("file", "written").
void reportDifferences(std::ostream& err, const std::string& when, std::string_view than,
                       const std::vector<sensorlink::FieldDifference>& differences, std::size_t compared,
                       std::string_view wantedIs);

}  // namespace tavrix
