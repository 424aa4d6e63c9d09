/*
 * Prints a brick's descriptors as tab-separated lines under a fixed header, one line per
 * descriptor.
 */
#include "descriptor_listing.h"

namespace host {

std::string kindName(int kind) {
    switch (kind) {
        case BrickDescriptor::kTestSegment: return "segment";
        case BrickDescriptor::kFunction: return "function";
        case BrickDescriptor::kDevice: return "device";
        case BrickDescriptor::kCommand: return "command";
        // An unknown kind prints its number, so its row still appears.
        default: return std::to_string(kind);
    }
}

void listDescriptors(const std::vector<std::unique_ptr<BrickDescriptor>>& descriptors, std::ostream& out) {
    out << "kind\tclass\tdisplay name\tview class\ttext 6\ttext 7\tsettings\n";
    for (const auto& d : descriptors) {
        std::string settings;
        // Joins the pairs with "; " and nothing before the first: a=1 and b=2 give "a=1; b=2".
        for (const auto& [key, value] : d->values()) settings += (settings.empty() ? "" : "; ") + key + "=" + value;
        // A missing optional text, and empty settings, print "-", so every row keeps seven
        // columns.
        out << kindName(d->kind()) << '\t' << d->className() << '\t' << d->displayName() << '\t'
            << d->viewClassName().value_or("-") << '\t' << d->text(6).value_or("-") << '\t'
            << d->text(7).value_or("-") << '\t' << (settings.empty() ? "-" : settings) << '\n';
    }
}

}  // namespace host
