/*
 * Writes one failed exchange to the error stream as a single line, the sensorlink wording prefixed
 * with "tavrix: ".
 */
#include "exchange_failure.h"

#include "sensorlink/outcome_text.h"

namespace tavrix {

void reportExchangeFailure(std::ostream& err, const char* action, uint8_t field, const std::string& failure) {
    err << "tavrix: " << sensorlink::exchangeFailureText(action, field, failure) << "\n";
}

}  // namespace tavrix
