// The host's formula tokens as functions see them: argument kinds, the
// argument check with its string-table message, variables read at each
// evaluation, and the stop command.
#include <gtest/gtest.h>

#include "platform/resource_chain.h"
#include "testkit/argument_tokens.h"
#include "testkit/base_function.h"
#include "testkit/stop_test_command.h"
#include "testkit/variable_manager.h"

namespace {

// Table 1033 holds the message that verifyValueToken files under id 61001. It stays registered for
// the case loop and is removed before the last check, so that check sees the not-found text
// instead.
constexpr platform::StringResource kStrings[] = {{61001, "Needs a double"}};
const platform::StringTable kTable{1033, kStrings};

class TwoArguments : public BaseFunction {
public:
    // Argument 0 is the integer 3 and argument 1 is the string "V12". Index 2 names no argument,
    // so a check on it fails like a kind mismatch.
    TwoArguments() {
        addArgument(std::make_unique<ConstantToken>(TokenValue(3L), "3"));
        addArgument(std::make_unique<ConstantToken>(TokenValue("V12"), "\"V12\""));
    }
};

TEST(FormulaTokens, VerifyValueTokenAcceptsOnlyTheExactKindAndFilesTheMessage) {
    platform::addStringTable(&kTable);
    struct Case {
        int argument;
        int type;
        int expected;
    } cases[] = {
        {0, kTokenInteger, 1}, {0, kTokenDouble, 0}, {0, kTokenString, 0},
        {1, kTokenString, 1},  {1, kTokenInteger, 0}, {2, kTokenInteger, 0},  // no third argument
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "argument " << c.argument << " type " << c.type);
        // Each case gets a fresh function, so an error code or text filed by an earlier failing
        // case cannot carry over into the next one.
        TwoArguments function;
        EXPECT_EQ(function.verifyValueToken(function.getArgument(c.argument), 61001, c.type, nullptr), c.expected);
        // A passing check leaves code 0 and empty text. A failing one files kTokenErrorArguments
        // with the table's text for 61001.
        EXPECT_EQ(function.getErrorCode(), c.expected ? 0 : kTokenErrorArguments);
        EXPECT_EQ(function.getErrorText(), c.expected ? "" : "Needs a double");
    }
    platform::removeStringTable(&kTable);
    TwoArguments function;
    EXPECT_EQ(function.verifyValueToken(function.getArgument(1), 61001, kTokenDouble, nullptr), 0);
    // With the table removed, the lookup for 61001 fails and the filed text reports the missing
    // string id.
    EXPECT_EQ(function.getErrorText(), "String 61001 not found");
}

TEST(FormulaTokens, VariableTokensTakeTheVariablesKindAndReadItAtEachEvaluation) {
    VariableManager* manager = VariableManager::instance();
    manager->reset();
    Variable* length = manager->addNumberVariable("Length", 150.5);
    Variable* output = manager->addTextVariable("Output", "A11");
    VariableToken number(*length);
    VariableToken text(*output);
    EXPECT_EQ(number.getResultType(), kTokenDouble);
    EXPECT_EQ(text.getResultType(), kTokenString);
    EXPECT_EQ(number.getDisplayName(), "Length");
    // The values are changed after the tokens were made, and evaluate returns the new ones. A
    // token therefore reads its variable at each evaluation rather than keeping a copy.
    length->setValue(300.0);
    output->setValue("V62");
    EXPECT_EQ(number.evaluate(1), TokenValue(300.0));
    EXPECT_EQ(text.evaluate(1), TokenValue("V62"));
    manager->reset();
}

TEST(FormulaTokens, ValuesConvertBetweenKinds) {
    // Conversion to an integer drops the fraction toward zero: 2.75 gives 2 and -2.75 gives -2.
    EXPECT_EQ(TokenValue(2.75).asInteger(), 2);
    EXPECT_EQ(TokenValue(-2.75).asInteger(), -2);
    // Only the leading digits of the text are read; "abc" is ignored, giving 42.
    EXPECT_EQ(TokenValue("42abc").asInteger(), 42);
    EXPECT_EQ(TokenValue(0.1).asString(), "0.1");
    EXPECT_EQ(TokenValue(3500000L).asString(), "3500000");
    EXPECT_EQ(TokenValue("12.5").asDouble(), 12.5);
}

TEST(FormulaTokens, StopTestCommandCallsTheInstalledHandler) {
    int stops = 0;
    EXPECT_EQ(StopTestCommand().execute(), 0);  // nothing installed: nothing stops
    // installStopHandler returns the handler it replaced. It is put back at the end, so later
    // tests see no handler and execute returns 0 again.
    const auto previous = StopTestCommand::installStopHandler([&stops] { ++stops; });
    EXPECT_EQ(StopTestCommand().execute(), 1);
    // doCommand reaches the same handler as execute, so the count is 2.
    EXPECT_EQ(StopTestCommand().doCommand(), 1);
    EXPECT_EQ(stops, 2);
    StopTestCommand::installStopHandler(previous);
    EXPECT_EQ(StopTestCommand().execute(), 0);
}

}  // namespace
