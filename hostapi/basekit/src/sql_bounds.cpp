/*
 * Turns registry text into lock and statement bounds in milliseconds, and formats a bound back as
 * seconds for messages. Parsing accepts only plain digits with an optional point and up to three
 * decimals; anything else yields zero, which fromRegistry treats as "use the default".
 */
#include "sql_bounds.h"

#include <algorithm>
#include <cctype>

#include "basekit/registry_config.h"

namespace sqlbounds {
namespace {

// One day, 86,400 s: the largest bound accepted.
constexpr Milliseconds kLongestBound{86'400'000};
constexpr Milliseconds kLockToStatementMargin{1000};

Milliseconds boundOrDefault(const RegistryConfig& registry, const char* name, Milliseconds fallback) {
    // A missing value comes back as the empty default, which parses to zero and so keeps the
    // fallback.
    const Milliseconds bound = parseSeconds(registry.getValue(name, ""));
    return bound.count() > 0 ? bound : fallback;
}

}  // namespace

Milliseconds parseSeconds(const std::string& text) {
    std::size_t at = 0;
    long long whole = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        whole = whole * 10 + (text[at++] - '0');
        // Rejecting as soon as the whole part passes 86400 also keeps the accumulator from
        // overflowing on long digit strings.
        if (whole > kLongestBound.count() / 1000) return Milliseconds{0};
    }
    if (at == 0) return Milliseconds{0};
    long long thousandths = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        int digits = 0;
        // At most three decimals are read; a fourth digit is left over and rejected by the end
        // check below.
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && digits < 3) {
            thousandths = thousandths * 10 + (text[at++] - '0');
            ++digits;
        }
        if (digits == 0) return Milliseconds{0};
        // Pads to thousandths: "0.25" reads 25, then becomes 250 ms.
        for (; digits < 3; ++digits) thousandths *= 10;
    }
    if (at != text.size()) return Milliseconds{0};
    const Milliseconds bound{whole * 1000 + thousandths};
    return bound <= kLongestBound ? bound : Milliseconds{0};
}

std::string secondsText(Milliseconds bound) {
    std::string text = std::to_string(bound.count() / 1000);
    if (const long long thousandths = bound.count() % 1000; thousandths != 0) {
        // Adding 1000 keeps leading zeros: 50 ms gives "1050", then "050", trimmed to "05", so
        // "0.05 s".
        std::string fraction = std::to_string(1000 + thousandths).substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        text += "." + fraction;
    }
    return text + " s";
}

Bounds fromRegistry(const std::string& keyPath) {
    Bounds bounds;
    RegistryConfig registry;
    if (registry.setStorage(keyPath, 0) == 1) {
        bounds.lock = boundOrDefault(registry, "SQLLockTimeout", bounds.lock);
        bounds.statement = boundOrDefault(registry, "SQLStatementTimeout", bounds.statement);
    }
    // With the defaults 5000 and 15000 nothing changes; a lock of 5000 and a statement of 3000
    // give a statement bound of 6000.
    bounds.statement = std::max(bounds.statement, bounds.lock + kLockToStatementMargin);
    return bounds;
}

}  // namespace sqlbounds
