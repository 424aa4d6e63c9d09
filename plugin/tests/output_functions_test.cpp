// The formula functions that compute output fields from their arguments, and
// every function's argument rules.
#include <gtest/gtest.h>

#include "function_harness.h"
#include "plugin/brick_strings.h"

namespace {

using functiontest::Evaluation;
using functiontest::FunctionHarness;
using Args = std::vector<TokenValue>;

// One row of the worked-examples table: a function class, its constant arguments in order, and
// what a single evaluation must leave behind. A long argument becomes an integer token and a
// double a double token, so 1L and 1.0 are not interchangeable.
struct OutputCase {
    const char* className;
    Args arguments;
    long result;
    const char* warning;  // "" for none
    bool stopsTheTest;    // with a message box carrying the warning's text
};

// Each row is evaluated once on a new function. The error-output rows fit (value − min) / (max −
// min) × 65536, so (12 − 4) / (20 − 4) × 65536 = 32768, while 21 gives 69632, which is out of
// range: the result is 0 and a warning names it. The offset and gain rows scale the same way, and
// a zero span (max equal to min) gives 0 with no warning. Scaling divides 2^32 by the span in
// thousandths, or in tenths with the velocity flag: 0 to 100.0 gives 2^32 / 100000 ≈ 42950.
TEST(OutputFunctions, WorkedExamplesAndInvalidResults) {
    const std::vector<OutputCase> cases = {
        {"TavrixAnalogOutputConfigurationFunction", {0L, "V01"}, 0x010101, "", false},
        {"TavrixAnalogOutputConfigurationFunction", {1L, "V02"}, 0x020102, "", false},
        {"TavrixAnalogOutputConfigurationFunction", {1L, "V01", 0.0}, 0x020001, "", false},
        {"TavrixAnalogOutputConfigurationFunction", {1L, "V61", 500.0}, 0x020201, "", false},
        {"TavrixAnalogOutputConfigurationFunction", {1L, "A01", 500.0}, 0x020301, "", false},
        {"TavrixAnalogOutputConfigurationFunction", {1L, "A41", 500.0}, 0x020201, "", false},
        {"TavrixAnalogOutputConfigurationFunction", {1L, "V011"}, 0x020301, "", false},
        {"TavrixAnalogOutputConfigurationFunction", {1L, "X01"}, 0x020001, "", false},
        {"TavrixAnalogOutputConfigurationFunction", {0L, "V0"}, 0,
         "TavrixAnalogOutputConfiguration Function: Invalid output specifier of 'V0'", true},
        {"TavrixAnalogOutputConfigurationFunction", {1L, "V0", 500.0}, 0,
         "TavrixAnalogOutputConfiguration Function: Invalid output specifier of 'V0'", true},
        {"TavrixAnalogOutputConfigurationFunction", {1L, "X01", 500.0}, 0,
         "TavrixAnalogOutputConfiguration Function: Invalid output specifier of 'X01'", true},
        {"TavrixAnalogOutputConfigurationFunction", {2L, "V01"}, 0,
         "TavrixAnalogOutputConfiguration Function: Invalid output channel of 2", true},

        {"TavrixAnalogErrorOutputFunction", {20.0, 4.0, 12.0}, 32768, "", false},
        {"TavrixAnalogErrorOutputFunction", {20.0, 4.0, 3.5}, -2048, "", false},
        {"TavrixAnalogErrorOutputFunction", {20.0, 4.0, 20.0}, 65536, "", false},
        {"TavrixAnalogErrorOutputFunction", {20.0, 4.0, 21.0}, 0,
         "TavrixAnalogErrorOutputFunction: Invalid Result (69632.000000). Out Max = 20000.000000, Out Min = 4000.000000",
         false},
        {"TavrixAnalogErrorOutputFunction", {20.0, 20.0, 5.0}, 0, "", false},

        {"TavrixAnalogDACOffsetFunction", {10.0, 0.0, 0.0}, 0, "", false},
        {"TavrixAnalogDACOffsetFunction", {10.0, 0.0, 2.5}, 16384, "", false},
        {"TavrixAnalogDACOffsetFunction", {10.0, 0.0, 11.0}, 0,
         "TavrixAnalogDACOffsetFunction: Invalid Result (72089.600000). Out Max = 10000.000000, Out Min = 0.000000",
         false},
        {"TavrixAnalogDACOffsetFunction", {4.0, 4.0, 1.0}, 0, "", false},

        {"TavrixAnalogDACGainFunction", {10.0, 0.0, 0.0, 10.0}, 65536, "", false},
        {"TavrixAnalogDACGainFunction", {20.0, 4.0, 4.0, 12.0}, 32768, "", false},
        {"TavrixAnalogDACGainFunction", {10.0, 0.0, 0.0, 20.0}, 131072, "", false},  // no range check
        {"TavrixAnalogDACGainFunction", {5.0, 5.0, 0.0, 10.0}, 0, "", false},

        {"TavrixAnalogOutputScalingFunction", {0.0, 100.0}, 42950, "", false},
        {"TavrixAnalogOutputScalingFunction", {0.0, 100.0, 1L}, 4294967, "", false},
        {"TavrixAnalogOutputScalingFunction", {0.0, 100.0, 2L}, 42950, "", false},  // only 1 means velocity
        {"TavrixAnalogOutputScalingFunction", {100.0, 0.0}, -42950, "", false},
        {"TavrixAnalogOutputScalingFunction", {50.0, 50.0}, 0,
         "TavrixAnalogOutputScalingFunction: Invalid Result (0). Start = 50000.000000, Stop = 50000.000000, IsVel = 0",
         false},
        {"TavrixAnalogOutputScalingFunction", {50.0, 50.0, 1L}, 0,
         "TavrixAnalogOutputScalingFunction: Invalid Result (0). Start = 500.000000, Stop = 500.000000, IsVel = 1",
         false},
        // A span of one unit: 2^32 does not fit the 32-bit field.
        {"TavrixAnalogOutputScalingFunction", {0.0, 0.001}, 0,
         "TavrixAnalogOutputScalingFunction: Invalid Result (4294967296). Start = 0.000000, Stop = 1.000000, IsVel = 0",
         false},
    };
    for (const OutputCase& c : cases) {
        // The row's index, taken from its distance to the vector's start, labels any failure so
        // the broken row can be found.
        SCOPED_TRACE(testing::Message() << c.className << " case " << (&c - cases.data()));
        // A host per row: its constructor clears the sample and the variables and starts a new
        // specimen, so warnings, stops and test status from one row cannot leak into the next.
        FunctionHarness host;
        const auto function = FunctionHarness::make(c.className, c.arguments);
        ASSERT_TRUE(function);
        // Argument checks must pass before evaluation; if they fail, the function's error text is
        // shown.
        ASSERT_EQ(function->isValid(), 1) << function->getErrorText();
        const Evaluation e = host.evaluate(*function);
        EXPECT_EQ(e.result, c.result);
        // The returned result and the stored value must agree, so a later read of the function
        // gives the same number.
        EXPECT_EQ(e.stored, c.result);
        const bool warned = c.warning[0] != '\0';
        EXPECT_EQ(e.warnings, warned ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
        EXPECT_EQ(e.messageBoxes, c.stopsTheTest ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
        EXPECT_EQ(e.stops, c.stopsTheTest ? 1 : 0);
        // Test status 50 marks a warning that lets the test go on. A row that stops the test, with
        // its message box, leaves the status at 0.
        EXPECT_EQ(e.testStatus, warned && !c.stopsTheTest ? 50.0 : 0.0);
    }
}

// Arguments read from variables let the same functions be evaluated again on new inputs. The first
// round stores good results. In the second round every input is bad, and each function must return
// its previous result rather than 0.
TEST(OutputFunctions, AFailedEvaluationKeepsThePreviousResult) {
    FunctionHarness host;
    // Output 12 on the 4 to 20 span sits at the midpoint, which gives 32768.
    Variable* output = VariableManager::instance()->addNumberVariable("Output", 12.0);
    Variable* outputCode = VariableManager::instance()->addTextVariable("OutputDesc", "V61");
    Variable* end = VariableManager::instance()->addNumberVariable("End", 100.0);

    // The two constants come first and the variable is appended after them, which keeps the
    // table's order of max, min, then value.
    auto errorOutput = FunctionHarness::make("TavrixAnalogErrorOutputFunction", {20.0, 4.0});
    errorOutput->addArgument(std::make_unique<VariableToken>(*output));
    auto configuration = FunctionHarness::make("TavrixAnalogOutputConfigurationFunction", {1L});
    configuration->addArgument(std::make_unique<VariableToken>(*outputCode));
    configuration->addArgument(std::make_unique<ConstantToken>(TokenValue(500.0), "500.0"));
    auto scaling = FunctionHarness::make("TavrixAnalogOutputScalingFunction", {0.0});
    scaling->addArgument(std::make_unique<VariableToken>(*end));
    for (auto* f : {errorOutput.get(), configuration.get(), scaling.get()}) ASSERT_EQ(f->isValid(), 1);

    EXPECT_EQ(host.evaluate(*errorOutput).result, 32768);
    EXPECT_EQ(host.evaluate(*configuration).result, 0x020201);
    EXPECT_EQ(host.evaluate(*scaling).result, 42950);

    // 21 lies above the span, V4 is not a valid output specifier, and an end of 0 equals the
    // start.
    output->setValue(21.0);
    outputCode->setValue("V4");
    end->setValue(0.0);
    // The out-of-range value warns with status 50, but the stored 32768 stands.
    const Evaluation warned = host.evaluate(*errorOutput);
    EXPECT_EQ(warned.result, 32768);
    EXPECT_EQ(warned.testStatus, 50.0);
    // The invalid specifier stops the test once, yet the function still answers with its earlier
    // configuration.
    const Evaluation stopped = host.evaluate(*configuration);
    EXPECT_EQ(stopped.result, 0x020201);
    EXPECT_EQ(stopped.stops, 1);
    // Equal positions after a good result: the result stands and nothing is said.
    const Evaluation kept = host.evaluate(*scaling);
    // The table's rows with equal positions, run on fresh functions, do warn with Invalid Result
    // (0). Here the earlier 42950 is kept without a word.
    EXPECT_EQ(kept.result, 42950);
    EXPECT_TRUE(kept.warnings.empty());
    EXPECT_EQ(kept.testStatus, 0.0);
}

// Half away from zero, the way std::round rounds, not half to even: 2.5 gives 3 and −2.5 gives −3,
// while −0.4 and 0.49 both go to 0.
TEST(OutputFunctions, RoundingGoesHalfAwayFromZero) {
    const struct {
        double x;
        double rounded;
    } cases[] = {{0.5, 1}, {-0.5, -1}, {-0.4, 0}, {0.49, 0}, {2.5, 3}, {-2.5, -3}, {-2.51, -3}, {7.0, 7}, {-7.0, -7}};
    for (const auto& c : cases) EXPECT_EQ(BaseTavrixAnalogFunction::roundToInteger(c.x), c.rounded) << c.x;
}

// One argument-check row: the class, its constant arguments, and the exact error text that isValid
// must report.
struct ArgumentCase {
    const char* className;
    Args arguments;
    const char* error;  // "" when the arguments are accepted
};

// Only validity is checked here. Nothing is evaluated, so no harness is built and no specimen or
// registry is needed.
TEST(FunctionArguments, CountsAndTypesAreCheckedInOrderWithTheirMessages) {
    const char* cycle = "TavrixAnalogCycleTimeFunction";
    const char* global = "TavrixAnalogGlobalConfigurationFunction";
    const char* configuration = "TavrixAnalogOutputConfigurationFunction";
    const char* errorOutput = "TavrixAnalogErrorOutputFunction";
    const char* offset = "TavrixAnalogDACOffsetFunction";
    const char* gain = "TavrixAnalogDACGainFunction";
    const char* scaling = "TavrixAnalogOutputScalingFunction";
    // The rows cover a wrong count first, then each argument position with a wrong type. An
    // integer where a double is wanted (1000L) is refused as firmly as a string. The scaling
    // function's optional third argument must be an integer flag, and its message is shared across
    // the family.
    const std::vector<ArgumentCase> cases = {
        {cycle, {1000.0}, ""},
        {cycle, {}, "TavrixAnalogCycleTime function must have 1 arguments"},
        {cycle, {1000.0, 1.0}, "TavrixAnalogCycleTime function must have 1 arguments"},
        {cycle, {1000L}, "TavrixAnalogCycleTime function must have a double for its length argument"},
        {global, {0L, 500.0, "V12", 0.0}, ""},
        {global, {0L, 500.0, "V12"}, "TavrixAnalogGlobalConfiguration function must have 4 arguments"},
        {global, {0.0, 500.0, "V12", 0.0},
         "TavrixAnalogGlobalConfiguration function must have an integer for its filter argument"},
        {global, {0L, 500L, "V12", 0.0},
         "TavrixAnalogGlobalConfiguration function must have a double for its length and full-scale velocity arguments"},
        {global, {0L, 500.0, 12L, 0.0},
         "TavrixAnalogGlobalConfiguration function must have a string for its output argument"},
        {global, {0L, 500.0, "V12", 0L},
         "TavrixAnalogGlobalConfiguration function must have a double for its length and full-scale velocity arguments"},
        // The first rejected argument decides.
        {global, {"0", 500L, 12L, 0L},
         "TavrixAnalogGlobalConfiguration function must have an integer for its filter argument"},
        {configuration, {1L, "V01"}, ""},
        {configuration, {1L, "V01", 500.0}, ""},
        {configuration, {1L}, "TavrixAnalogOutputConfiguration function must have 2 or 3 arguments"},
        {configuration, {1L, "V01", 500.0, 1.0}, "TavrixAnalogOutputConfiguration function must have 2 or 3 arguments"},
        {configuration, {1.0, "V01"},
         "TavrixAnalogOutputConfiguration function must have an integer for its output channel argument"},
        {configuration, {1L, 2L}, "TavrixAnalogOutputConfiguration function must have a string for its output argument"},
        {configuration, {1L, "V01", 500L},
         "TavrixAnalogOutputConfiguration function must have a double for its full-scale velocity argument"},
        {errorOutput, {20.0, 4.0, 12.0}, ""},
        {errorOutput, {20.0, 4.0}, "TavrixAnalogErrorOutput function must have 3 arguments"},
        {errorOutput, {20.0, 4L, 12.0}, "TavrixAnalogErrorOutput function must have doubles for all its arguments"},
        {offset, {10.0, 0.0, 0.0}, ""},
        {offset, {10.0, 0.0, 0.0, 1.0}, "TavrixAnalogDACOffset function must have 3 arguments"},
        {offset, {10.0, 0.0, "0"}, "TavrixAnalogDACOffset function must have doubles for all its arguments"},
        {gain, {10.0, 0.0, 0.0, 10.0}, ""},
        {gain, {10.0, 0.0, 0.0}, "TavrixAnalogDACGain function must have 4 arguments"},
        {gain, {10L, 0.0, 0.0, 10.0}, "TavrixAnalogDACGain function must have doubles for all its arguments"},
        {scaling, {0.0, 100.0}, ""},
        {scaling, {0.0, 100.0, 1L}, ""},
        {scaling, {0.0}, "TavrixAnalogOutputScaling function must have 2 or 3 arguments"},
        {scaling, {0.0, 100L}, "TavrixAnalogOutputScaling function must have doubles for all its arguments"},
        {scaling, {0.0, 100.0, 1.0}, "Tavrix Analog functions must have integers for their velocity flag arguments"},
    };
    for (const ArgumentCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.className << " case " << (&c - cases.data()));
        const auto function = FunctionHarness::make(c.className, c.arguments);
        ASSERT_TRUE(function);
        // An empty expected error marks an accepted row.
        const bool accepted = c.error[0] == '\0';
        EXPECT_EQ(function->isValid(), accepted ? 1 : 0);
        EXPECT_EQ(function->getErrorText(), c.error);
        // Every rejection, whether of count or of type, reports the same argument error code;
        // acceptance reports 0.
        EXPECT_EQ(function->getErrorCode(), accepted ? 0 : kTokenErrorArguments);
    }
}

// Freshly produced functions, before any argument is added or any check is run, must already
// report an integer result of 0, their own class name through the runtime class record, and the
// function token class.
TEST(FunctionArguments, EveryFunctionStartsAsAnIntegerZero) {
    for (const char* name :
         {"TavrixAnalogCycleTimeFunction", "TavrixAnalogGlobalConfigurationFunction",
          "TavrixAnalogOutputConfigurationFunction", "TavrixAnalogErrorOutputFunction", "TavrixAnalogDACOffsetFunction",
          "TavrixAnalogDACGainFunction", "TavrixAnalogOutputScalingFunction"}) {
        const auto function = FunctionHarness::make(name, {});
        ASSERT_TRUE(function) << name;
        EXPECT_EQ(function->getResultType(), kTokenInteger) << name;
        EXPECT_EQ(function->getValue(), TokenValue(0L)) << name;
        EXPECT_STREQ(function->GetRuntimeClass()->className, name);
        EXPECT_EQ(function->getTokenClass(), kTokenClassFunction);
    }
}

}  // namespace
