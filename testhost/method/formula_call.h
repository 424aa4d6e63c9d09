#pragma once
// A method variable's formula: a call of a brick function whose arguments
// are numbers, quoted texts and other variables, as in
//   GC=TavrixAnalogGlobalConfiguration(0, Length, "V12", 0.0)
// A number with a decimal point (or an exponent) is a double, one without is
// an integer; a name is a variable of the method.
#include <string>
#include <variant>
#include <vector>

namespace host {

struct FormulaArgument {
    enum class Kind { Integer, Double, Text, Variable };
    Kind kind = Kind::Integer;
    long integer = 0;
    double number = 0.0;
    std::string text;     // Text: the text between the quotes; Variable: its name
    std::string written;  // as the formula wrote it
};

struct FormulaCall {
    std::string function;  // the name the function has in formulas
    std::vector<FormulaArgument> arguments;
};

// Whether the value is written as a call (a name, then '('), so that it is
// parsed as one rather than read as a number.
bool looksLikeFormulaCall(const std::string& value);

// The call, or what is wrong with it (naming the argument).
std::variant<FormulaCall, std::string> parseFormulaCall(const std::string& value);

}  // namespace host
