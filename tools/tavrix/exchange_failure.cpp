/*
 * Writes one error line on err for a failed field exchange, with the field named by describeField
 * and followed by the reason.
 */
#include "exchange_failure.h"

#include "argument_values.h"

namespace tavrix {

void reportExchangeFailure(std::ostream& err, const char* action, uint8_t field, const std::string& failure) {
    err << "tavrix: " << action << " field " << describeField(field) << " failed: " << failure << "\n";
}

}  // namespace tavrix
