// Formula variables as a method file writes them: the call's parts, the
// kinds of its arguments, and what is refused.
#include <gtest/gtest.h>

#include "formula_call.h"
#include "ini_text.h"
#include "method_plan.h"

namespace {

using host::FormulaArgument;
using Kind = FormulaArgument::Kind;

TEST(FormulaCall, ArgumentsAreIntegersDoublesTextsAndVariables) {
    // Spaces around the name, the parentheses and each argument, plus a quoted text holding a
    // comma, mean the parser trims every part and splits only on commas outside quotes, which
    // gives seven arguments rather than eight.
    const auto parsed = host::parseFormulaCall(R"(  Fn ( 0, -12 ,Length, "V12", 0.0, 1e3, "a, b" ) )");
    ASSERT_TRUE(std::holds_alternative<host::FormulaCall>(parsed)) << std::get<std::string>(parsed);
    const auto& call = std::get<host::FormulaCall>(parsed);
    EXPECT_EQ(call.function, "Fn");
    ASSERT_EQ(call.arguments.size(), 7u);
    // Each row sets only the field its kind uses and leaves the rest zero or empty, so the loop
    // also checks that the parser leaves unused fields at their defaults.
    const struct {
        Kind kind;
        long integer;
        double number;
        const char* text;
    } expected[] = {
        {Kind::Integer, 0, 0.0, ""},      {Kind::Integer, -12, 0.0, ""}, {Kind::Variable, 0, 0.0, "Length"},
        {Kind::Text, 0, 0.0, "V12"},      {Kind::Double, 0, 0.0, ""},    {Kind::Double, 0, 1000.0, ""},
        {Kind::Text, 0, 0.0, "a, b"},
    };
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
        // The argument as written names the failing case in the trace, for example 1e3 for the
        // sixth.
        SCOPED_TRACE(call.arguments[i].written);
        // Kinds come from the spelling: 0.0 is a Double although it equals 0, 1e3 is a Double of
        // 1000, the bare word Length is a Variable and a quoted word is Text.
        EXPECT_EQ(call.arguments[i].kind, expected[i].kind);
        EXPECT_EQ(call.arguments[i].integer, expected[i].integer);
        EXPECT_EQ(call.arguments[i].number, expected[i].number);
        EXPECT_EQ(call.arguments[i].text, expected[i].text);
    }
    // Empty parentheses give no arguments rather than one empty argument, unlike the refused
    // Fn(1,,2).
    EXPECT_TRUE(std::get<host::FormulaCall>(host::parseFormulaCall("Fn()")).arguments.empty());
}

TEST(FormulaCall, MalformedCallsAreRefusedNamingWhatIsWrong) {
    const struct {
        const char* formula;
        const char* message;
    } cases[] = {
        {"Fn(1, 2", "must end with ')'"},
        {"Fn(1,,2)", "Fn: argument 2 is empty"},
        {"Fn(1.2.3)", "argument 1 (1.2.3) is neither a number, a text nor a variable"},
        {"Fn(12abc)", "argument 1 (12abc) is neither"},
        {"Fn(\"open)", "a quote is not closed"},
        {"Fn(\"a\"b)", "a text must stand alone"},
        {"Fn(99999999999999999999)", "argument 1 (99999999999999999999) is out of range"},
    };
    // The 20-digit case exceeds a long, so it is refused as out of range rather than parsed as a
    // Double.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        const auto parsed = host::parseFormulaCall(c.formula);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        // Messages are matched as substrings, so a case may give only their start, as 12abc does.
        EXPECT_NE(std::get<std::string>(parsed).find(c.message), std::string::npos) << std::get<std::string>(parsed);
    }
}

TEST(FormulaCall, TheMethodPlanKeepsFormulaVariablesInOrderAndNamesABadOne) {
    const std::string method = "[Method]\nName=m\nSegments=S\n[S]\nClass=X\n[Variables]\n"
                               "Length=150.0\nGC=TavrixAnalogGlobalConfiguration(0, Length, \"V12\", 0.0)\n"
                               "Word=\"Fn(1)\"\n";
    auto plan = host::planMethod(std::get<host::IniText>(host::parseIniText(method)), "/");
    ASSERT_TRUE(std::holds_alternative<host::MethodPlan>(plan)) << std::get<std::string>(plan);
    const auto& variables = std::get<host::MethodPlan>(plan).variables;
    // Variables keep file order: Length is a plain number, GC a call and Word a quoted text.
    ASSERT_EQ(variables.size(), 3u);
    EXPECT_FALSE(variables[0].formula.has_value());
    ASSERT_TRUE(variables[1].formula.has_value());
    EXPECT_EQ(variables[1].formula->function, "TavrixAnalogGlobalConfiguration");
    EXPECT_EQ(variables[1].formula->arguments.size(), 4u);
    EXPECT_FALSE(variables[2].formula.has_value()) << "a quoted call is a text";
    // The surrounding quotes are stripped from the text value.
    EXPECT_EQ(variables[2].textValue, "Fn(1)");

    auto bad = host::planMethod(
        std::get<host::IniText>(host::parseIniText("[Method]\nName=m\nSegments=S\n[S]\nClass=X\n[Variables]\nGC=Fn(1,)\n")),
        "/");
    ASSERT_TRUE(std::holds_alternative<std::string>(bad));
    // The plan puts the section and key in front of the parser's message, and the whole string is
    // compared exactly.
    EXPECT_EQ(std::get<std::string>(bad), "[Variables] GC: Fn: argument 2 is empty");
}

}  // namespace
