/*
 * TokenValue holds a long, a double or a string and converts between them on request. Token is the
 * base of an expression tree: it owns its argument tokens and stores a value, a result type and an
 * error code and text. The base evaluate ignores its index and returns the stored value, which
 * subclasses refresh or replace.
 */
#include "testkit/token.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Combines the given lambdas into one visitor whose call operator overloads on each lambda's
// parameter type.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

}  // namespace

// Doubles are truncated toward zero (2.9 gives 2, -2.9 gives -2). Strings are read in base 10 from
// their leading digits ("12abc" gives 12), and text with no leading number gives 0.
long TokenValue::asInteger() const {
    return std::visit(Overloaded{[](long v) { return v; }, [](double v) { return static_cast<long>(v); },
                                 [](const std::string& v) { return std::strtol(v.c_str(), nullptr, 10); }},
                      value_);
}

// Strings are read from their leading number ("3.5x" gives 3.5); text with no leading number gives
// 0.
double TokenValue::asDouble() const {
    return std::visit(Overloaded{[](long v) { return static_cast<double>(v); }, [](double v) { return v; },
                                 [](const std::string& v) { return std::strtod(v.c_str(), nullptr); }},
                      value_);
}

std::string TokenValue::asString() const {
    // Longs use plain decimal; doubles use the shortest round-trip text below; strings come back
    // unchanged.
    return std::visit(Overloaded{[](long v) { return std::to_string(v); },
                                 [](double v) {
                                     char text[32];
                                     std::snprintf(text, sizeof text, "%.17g", v);
                                     // The shortest text that reads back as the same double.
                                     for (int digits = 1; digits < 17; ++digits) {
                                         char shorter[32];
                                         std::snprintf(shorter, sizeof shorter, "%.*g", digits, v);
                                         if (std::strtod(shorter, nullptr) == v) return std::string(shorter);
                                     }
                                     return std::string(text);
                                 },
                                 [](const std::string& v) { return v; }},
                      value_);
}

const RuntimeClass Token::classToken{"Token", 0xFFFF, nullptr, &BaseModel::classBaseModel};

const RuntimeClass* Token::GetRuntimeClass() const { return &classToken; }

Token::Token() = default;
Token::~Token() = default;

std::string Token::getDisplayName() { return {}; }

TokenValue Token::evaluate(int) { return value_; }

// Indexes below 0 or at or above the argument count give null.
Token* Token::getArgument(int index) const {
    if (index < 0 || index >= getArgumentCount()) return nullptr;
    return arguments_[static_cast<std::size_t>(index)].get();
}

// The token takes ownership; getArgument returns raw pointers into it.
void Token::addArgument(std::unique_ptr<Token> argument) { arguments_.push_back(std::move(argument)); }

void Token::setError(int code, const std::string& text) {
    errorCode_ = code;
    errorText_ = text;
}
