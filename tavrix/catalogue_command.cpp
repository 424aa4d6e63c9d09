/*
 * Prints the field catalogue as one aligned line per field: the two-digit hexadecimal number, the
 * name padded to the longest name, and the field's kind.
 */
#include "catalogue_command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sensorlink/field_catalogue.h"

namespace tavrix {
namespace {

const char* kindText(sensorlink::FieldKind kind) {
    switch (kind) {
        case sensorlink::FieldKind::Parameter: return "parameter";
        case sensorlink::FieldKind::Command: return "command";
        case sensorlink::FieldKind::LiveReading: return "live reading";
    }
    // Reached only for a kind value outside the three enumerators; it leaves the kind column
    // blank.
    return "";
}

}  // namespace

void runFields(std::ostream& out) {
    const auto& catalogue = sensorlink::fieldCatalogue();
    int nameWidth = 0;
    // The first pass finds the widest name so that %-*s can pad every name to it and the kind
    // column lines up; snprintf truncates any line longer than the 128-byte buffer.
    for (const auto& f : catalogue) nameWidth = std::max(nameWidth, static_cast<int>(std::strlen(f.name)));
    for (const auto& f : catalogue) {
        char line[128];
        std::snprintf(line, sizeof line, "%02X  %-*s  %s", f.number, nameWidth, f.name, kindText(f.kind));
        out << line << "\n";
    }
}

}  // namespace tavrix
