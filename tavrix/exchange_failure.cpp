#include "exchange_failure.h"

#include "sensorlink/field_catalogue.h"

namespace tavrix {

void reportExchangeFailure(std::ostream& err, const char* action, uint8_t field, const std::string& failure) {
    err << "tavrix: " << action << " field " << sensorlink::describeField(field) << " failed: " << failure << "\n";
}

}  // namespace tavrix
