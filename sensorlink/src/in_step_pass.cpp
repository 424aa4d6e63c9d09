/*
 * Holds the shared wording for replies that arrive out of step.
 */
#include "sensorlink/in_step_pass.h"

namespace sensorlink {

const char* const kOutOfStepText = "the sensor answered out of step (a reply came twice or late)";

}  // namespace sensorlink
