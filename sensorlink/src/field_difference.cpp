/*
 * Compares wanted and held field values in a given order and words the results as log lines, such
 * as "the sensor holds other values than those written in 3 of 27 fields".
 */
#include "sensorlink/field_difference.h"

#include "format_text.h"
#include "sensorlink/field_catalogue.h"

namespace sensorlink {

std::vector<FieldDifference> fieldDifferences(const std::vector<uint8_t>& order, const FieldValues& wanted,
                                              const FieldValues& held) {
    std::vector<FieldDifference> differences;
    for (const uint8_t field : order) {
        const auto w = wanted.find(field);
        const auto h = held.find(field);
        // A field missing from either map is skipped, not reported, so only fields that both sides
        // hold and that differ come out, in the given order.
        if (w == wanted.end() || h == held.end() || w->second == h->second) continue;
        differences.push_back({field, w->second, h->second});
    }
    return differences;
}

std::string fieldDifferenceText(const FieldDifference& d, std::string_view wantedIs) {
    return "field " + describeField(d.field) + ": " + std::string(wantedIs) + formatText(" 0x%08X, sensor 0x%08X", d.wanted, d.held);
}

std::string differencesHeadline(std::string_view than, std::size_t differing, std::size_t compared) {
    return "the sensor holds other values than " + std::string(than) + " in " + std::to_string(differing) + " of " +
           std::to_string(compared) + " fields";
}

}  // namespace sensorlink
