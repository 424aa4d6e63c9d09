#pragma once
// Questions the tool asks beyond those of the field setup program: values
// that the program's views write without a word although no real sensor
// can use them. They are asked as the program's own questions are
// (confirmation.h: --yes answers them, without a terminal the command writes
// nothing); none of them refuses a value.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "factory_arguments.h"
#include "sensorlink/length_unit.h"
#include "sensorlink/output_setup.h"

namespace tavrix {

// output N set with a function whose setpoints are positions (inactive,
// position): one question for each setpoint outside 0 to the sensor's
// measuring length (field 0x1A, whole mm), with the value and the limits in
// `unit`.
std::vector<std::string> setpointQuestions(const sensorlink::CheckedOutputSetup& checked, int32_t measuringLengthMm,
                                           sensorlink::LengthUnit unit);

// factory set: a question when the request enters a gradient whose wire
// speed lies outside that of real sensors, with the gradient, its wire speed
// and the range; nothing otherwise. The request has passed
// parseFactoryArguments.
std::optional<std::string> gradientQuestion(const FactoryRequest& request, sensorlink::LengthUnit unit);

}  // namespace tavrix
