/*
 * Parses a formula value written as a call, name(argument, ...), into its function name and typed
 * arguments, or returns a message saying what is wrong. Each argument is a quoted text, a variable
 * name, an integer or a double, tried in that order. looksLikeFormulaCall only checks for a name
 * followed by '(', so a value it accepts can still fail parseFormulaCall.
 */
#include "formula_call.h"

#include <cctype>
#include <charconv>
#include <string_view>

namespace host {
namespace {

bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::size_t nameLength(std::string_view s) {
    // A name starts with a letter or underscore: "2x" gives 0, "_x2" gives 3.
    if (s.empty() || !isNameStart(s.front())) return 0;
    std::size_t n = 1;
    while (n < s.size() && isNameChar(s[n])) ++n;
    return n;
}

std::variant<FormulaArgument, std::string> parseArgument(std::string_view written, int position) {
    const std::string where = "argument " + std::to_string(position);
    FormulaArgument argument;
    argument.written = std::string(written);
    if (written.empty()) return where + " is empty";
    if (written.front() == '"') {
        // A text needs a quote at each end and none inside, so no text can hold a quote; a lone
        // '"' fails too.
        if (written.size() < 2 || written.back() != '"' || written.substr(1, written.size() - 2).find('"') != std::string_view::npos)
            return where + " (" + argument.written + "): a text must stand alone between two double quotes";
        argument.kind = FormulaArgument::Kind::Text;
        argument.text = std::string(written.substr(1, written.size() - 2));
        return argument;
    }
    if (const std::size_t n = nameLength(written); n > 0) {
        // A name followed by other characters, such as "x1+2" (name length 2 of 4), is an error
        // rather than a number.
        if (n != written.size()) return where + " (" + argument.written + ") is neither a number, a text nor a variable";
        argument.kind = FormulaArgument::Kind::Variable;
        argument.text = argument.written;
        return argument;
    }
    const char* begin = written.data();
    const char* end = begin + written.size();
    // from_chars takes no '+'; a leading one is allowed and means nothing.
    if (*begin == '+' && written.size() > 1 && begin[1] != '-') ++begin;
    // The kind is chosen by the characters: "3" is an integer, "3.0" and "1e3" are doubles. Words
    // such as "inf" were already taken as variables above.
    const bool isDouble = written.find_first_of(".eE") != std::string_view::npos;
    std::from_chars_result parsed{};
    if (isDouble) {
        argument.kind = FormulaArgument::Kind::Double;
        parsed = std::from_chars(begin, end, argument.number);
    } else {
        argument.kind = FormulaArgument::Kind::Integer;
        parsed = std::from_chars(begin, end, argument.integer);
    }
    if (parsed.ec == std::errc::result_out_of_range) return where + " (" + argument.written + ") is out of range";
    // A number followed by anything, such as "12abc", stops from_chars before the end and fails
    // here.
    if (parsed.ec != std::errc() || parsed.ptr != end)
        return where + " (" + argument.written + ") is neither a number, a text nor a variable";
    return argument;
}

}  // namespace

bool looksLikeFormulaCall(const std::string& value) {
    const std::string_view text = trimmed(value);
    const std::size_t n = nameLength(text);
    // Only the name and the '(' are looked at: "f (1" counts as a call here and fails later for
    // lacking ')'.
    return n > 0 && trimmed(text.substr(n)).starts_with('(');
}

std::variant<FormulaCall, std::string> parseFormulaCall(const std::string& value) {
    std::string_view text = trimmed(value);
    FormulaCall call;
    const std::size_t n = nameLength(text);
    if (n == 0) return std::string("a formula starts with the function's name");
    call.function = std::string(text.substr(0, n));
    text = trimmed(text.substr(n));
    if (!text.starts_with('(')) return "'(' must follow " + call.function;
    // The text is trimmed first, so "f(1) " passes, but "f(1) x" fails here.
    if (!text.ends_with(')')) return "the call of " + call.function + " must end with ')'";
    const std::string_view inside = trimmed(text.substr(1, text.size() - 2));
    // "f()" and "f(   )" both give a call with no arguments.
    if (inside.empty()) return call;
    // Split at the commas outside quoted texts.
    std::size_t start = 0;
    bool quoted = false;
    // i runs one past the end, so the last argument is parsed at the end; commas inside quotes do
    // not split: f("a,b", 2) has two arguments.
    for (std::size_t i = 0; i <= inside.size(); ++i) {
        if (i < inside.size() && inside[i] == '"') quoted = !quoted;
        if (i < inside.size() && (quoted || inside[i] != ',')) continue;
        // Reached only at a comma outside quotes or at the end, so still being quoted means the
        // end came inside a text.
        if (quoted) return "a quote is not closed in the call of " + call.function;
        // An empty piece is an error: "f(1,,2)" and "f(1,)" both give "argument 2 is empty".
        auto argument = parseArgument(trimmed(inside.substr(start, i - start)),
                                      static_cast<int>(call.arguments.size()) + 1);
        if (auto* problem = std::get_if<std::string>(&argument)) return call.function + ": " + *problem;
        call.arguments.push_back(std::get<FormulaArgument>(std::move(argument)));
        start = i + 1;
    }
    return call;
}

}  // namespace host
