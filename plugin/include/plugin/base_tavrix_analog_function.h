#pragma once
// The common base of the brick's formula functions. It reads the database
// settings from the host's registry as it is made, holds the connection
// the database lookups use, and offers the services every function shares:
// the argument checks, the single-value lookup, the failure reports (a
// message box, a warning on the specimen under test, a stop of the test, the
// test status) and rounding.
//
// Every function's result is an integer. A function stores a result only when
// its evaluation succeeds; a failed evaluation leaves the one before (0 when
// there was none), which is what evaluate returns then.
//
// Threads: a function object is used on the host's evaluating thread only;
// showError blocks that thread in a modal message box.
#include <optional>
#include <string>

#include "basekit/sql_connection.h"
#include "plugin/table_number.h"
#include "testkit/base_function.h"

namespace plugin {

// The test status a function sets when its result is out of range and the
// test goes on.
constexpr double kTestStatusInvalidResult = 50.0;

}  // namespace plugin

class BaseTavrixAnalogFunction : public BaseFunction {
public:
    BaseTavrixAnalogFunction();
    const RuntimeClass* GetRuntimeClass() const override;
    static const RuntimeClass classBaseTavrixAnalogFunction;
    static BaseObject* CreateObject();

    const std::string& sqlServer() const { return sqlServer_; }
    const std::string& sqlDatabase() const { return sqlDatabase_; }

    // Nearest integer, halves away from zero (0.5 gives 1, -0.5 gives -1).
    static double roundToInteger(double x);

protected:
    // The outcome of a query that must give exactly one non-empty value.
    struct SingleValue {
        enum class Outcome { Found, QueryFailed, WrongRowCount, EmptyValue };
        Outcome outcome = Outcome::QueryFailed;
        std::string value;     // Found: the column's text
        int rowCount = 0;      // WrongRowCount: how many rows came back
        std::string failure;   // QueryFailed: the connection's message
    };

    // Opens the connection to the registry's database; 1 on success.
    int openDatabase();
    // Runs `query` on the open connection and reads `column` of every row.
    SingleValue lookUpSingleValue(const std::string& query, const std::string& column);
    // Shows the error of a look-up that found no value: the connection's
    // message, the row count, or `emptyMessage` for an empty value. True when
    // it found one.
    bool foundOrShowError(const SingleValue& found, const std::string& query, const std::string& emptyMessage);
    // The single-value lookup of a whole number within `range`. Shows the
    // error of a lookup that found no value (as foundOrShowError), or of a
    // value that is no number or out of range: "Invalid <column> field entry
    // of '<value>' for query '<query>': <why>". The number, or none after
    // such an error.
    std::optional<long long> lookUpWholeNumber(const std::string& query, const std::string& column,
                                               const std::string& emptyMessage, plugin::WholeNumberRange range);

    // isValid's count check: 1 when the call has between `least` and `most`
    // arguments, else 0 with `message` as the token's error.
    int checkArgumentCount(int least, int most, const std::string& message);
    // Evaluates every argument, in call order.
    void evaluateArguments();
    // The value of argument `index` after evaluateArguments.
    double doubleArgument(int index) const;
    long integerArgument(int index) const;
    std::string textArgument(int index) const;

    // Stores an integer result when it fits a 32-bit field; returns whether it did.
    bool storeResult(double wholeNumber);

    // A warning with the text on the specimen under test; dropped when none is.
    void reportWarning(const std::string& text);
    // Stops the running test through the host's StopTestCommand.
    void stopTest();
    // Sets the host variable "_TestStatus", if there is one.
    void setTestStatus(double status);
    // A modal message box with the text and OK, then reportWarning(text).
    void showError(const std::string& text);

    std::string sqlServer_;
    std::string sqlDatabase_;
    SQLConnection connection_;
};
