#pragma once
// How long a database call may wait: for a lock, and for a statement or a
// connect. Read from the host's registry key at every open.
#include <chrono>
#include <string>

namespace sqlbounds {

using Milliseconds = std::chrono::milliseconds;

struct Bounds {
    Milliseconds lock{5000};
    Milliseconds statement{15000};
    bool operator==(const Bounds&) const = default;
};

// "SQLLockTimeout" and "SQLStatementTimeout" of the key, in seconds, each
// replaced by its default when missing or not a number in (0, 86400]; the
// statement bound raised to the lock bound plus one second where it is not
// above it.
Bounds fromRegistry(const std::string& keyPath);

// A positive decimal number of seconds with at most three decimals ("5",
// "0.25"), as milliseconds; zero for anything else.
Milliseconds parseSeconds(const std::string& text);

// The bound as a message says it: "5 s", "0.25 s".
std::string secondsText(Milliseconds bound);

}  // namespace sqlbounds
