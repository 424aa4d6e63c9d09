/*
 * A Variable keeps a number and its text together under one mutex, and setting either one updates
 * the other. TimeChannel keeps no stored value: each read computes the seconds since the last
 * restart, using an injected clock when one is set and steady_clock otherwise.
 */
#include "testkit/variable.h"

#include <charconv>

#include "devkit/platform_services.h"

namespace {
// The shortest text that reads back as the same double ("30", "12.3456").
std::string numberText(double value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars with no format gives the shortest text that reads back exactly; if the buffer is
    // too small, the result is an empty string.
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}
}  // namespace

Variable::Variable(std::string internalName, std::string displayName, Type type, int kind)
    : internalName_(std::move(internalName)),
      displayName_(displayName.empty() ? internalName_ : std::move(displayName)),
      kind_(kind) {
    if (type == Type::Text) unit_.setUnitClass(kUnitClassText);
    // A number variable starts with the text "0", a text variable with empty text.
    text_ = type == Type::Text ? std::string() : numberText(0.0);
}

double Variable::getValue(int) const {
    std::lock_guard lock(mutex_);
    return number_;
}

std::string Variable::getStringValue(int) const {
    std::lock_guard lock(mutex_);
    return text_;
}

void Variable::setValue(double value, int, int, int) {
    std::lock_guard lock(mutex_);
    number_ = value;
    text_ = numberText(value);
}

void Variable::setValue(const std::string& text, int, int) {
    std::lock_guard lock(mutex_);
    text_ = text;
    // The number follows the text through Platform::intlAtof; the index arguments are ignored, as
    // in the other accessors.
    number_ = Platform::intlAtof(text);
}

// Internal and display name are both kTimeChannel; restarting here makes the first reads start
// near 0.
TimeChannel::TimeChannel() : Channel(kTimeChannel, kTimeChannel) { restart(); }

double TimeChannel::getValue(int) const {
    std::lock_guard lock(clockMutex_);
    const auto now = clock_ ? clock_() : std::chrono::steady_clock::now();
    // A start at 10 s and a read at 12.5 s give 2.5.
    return std::chrono::duration<double>(now - start_).count();
}

std::string TimeChannel::getStringValue(int index) const { return numberText(getValue(index)); }

void TimeChannel::restart() {
    std::lock_guard lock(clockMutex_);
    start_ = clock_ ? clock_() : std::chrono::steady_clock::now();
}

// restart locks clockMutex_ itself, so it is called after the block. It is needed so that start_
// and later reads come from the same clock.
void TimeChannel::setClock(Clock clock) {
    {
        std::lock_guard lock(clockMutex_);
        clock_ = std::move(clock);
    }
    restart();
}
