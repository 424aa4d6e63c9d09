/*
 * Base class for the brick's formula functions, registered so the host can create it by class
 * name. The constructor reads the SQL server and database names from the host's registry key.
 * Derived functions open the connection with openDatabase, then use the lookup helpers: a query
 * must give exactly one row with a non-empty column, which can then be parsed as a whole number
 * within a range. Arguments are count-checked and evaluated before their values are read. Results
 * are stored only if they fit 32 bits, and problems go both to a message box and to the current
 * specimen's warnings.
 */
#include "plugin/base_tavrix_analog_function.h"

#include <cmath>
#include <limits>

#include "basekit/error.h"
#include "basekit/registry_config.h"
#include "c_format.h"
#include "plugin/host_registry.h"
#include "testkit/app.h"
#include "testkit/stop_test_command.h"
#include "testkit/variable_manager.h"
#include "uikit/modal_questions.h"

namespace {

// A namespace-scope object, so the class is registered as the library loads, before the host asks
// for it by name.
const RuntimeClassRegistration registration(&BaseTavrixAnalogFunction::classBaseTavrixAnalogFunction);

}  // namespace

const RuntimeClass BaseTavrixAnalogFunction::classBaseTavrixAnalogFunction{
    "BaseTavrixAnalogFunction", 0xFFFF, &BaseTavrixAnalogFunction::CreateObject, &BaseFunction::classBaseFunction};

BaseObject* BaseTavrixAnalogFunction::CreateObject() { return new BaseTavrixAnalogFunction; }

const RuntimeClass* BaseTavrixAnalogFunction::GetRuntimeClass() const { return &classBaseTavrixAnalogFunction; }

BaseTavrixAnalogFunction::BaseTavrixAnalogFunction() {
    // The integer result starts at 0, so a function that gives up before storeResult still returns
    // 0.
    setResultType(kTokenInteger);
    setValue(0L);
    RegistryConfig registry;
    // Only when the key opens (1) are the names read; otherwise both stay empty and openDatabase
    // passes empty names to the connection.
    if (registry.setStorage(plugin::kHostRegistryKey, 0) == 1) {
        sqlServer_ = registry.getValue("SQLServer", "");
        sqlDatabase_ = registry.getValue("SQLDatabase", "");
    }
}

// Rounds halves away from zero: 2.5 splits into whole 2 and fraction 0.5, giving 3; -2.5 gives
// whole -2 and fraction -0.5, giving -3; 2.49 stays 2.
double BaseTavrixAnalogFunction::roundToInteger(double x) {
    double whole = 0.0;
    const double fraction = std::modf(x, &whole);
    if (x >= 0.0 && fraction >= 0.5) return whole + 1.0;
    if (x < 0.0 && fraction <= -0.5) return whole - 1.0;
    return whole;
}

int BaseTavrixAnalogFunction::openDatabase() {
    connection_.setServer(sqlServer_);
    connection_.setDatabase(sqlDatabase_);
    // Returns open()'s status unchanged; the lookups below use connection_, so this must come
    // first.
    return connection_.open();
}

BaseTavrixAnalogFunction::SingleValue BaseTavrixAnalogFunction::lookUpSingleValue(const std::string& query,
                                                                                  const std::string& column) {
    SingleValue result;
    std::unique_ptr<SQLRecordset> rows = connection_.openFromCommand(query);
    // A null recordset means the query did not run; only the failure text is filled in.
    if (!rows) {
        result.failure = connection_.getErrorMessage();
        return result;
    }
    std::string value;
    // Every row is read and counted, and the value kept is the last row's. Zero or several rows
    // are then rejected instead of taking the first one: three rows give WrongRowCount with
    // rowCount 3.
    while (rows->readRow() == 1) {
        rows->getValue(column, value, "");
        ++result.rowCount;
    }
    rows->close();
    if (result.rowCount != 1) {
        result.outcome = SingleValue::Outcome::WrongRowCount;
    } else if (value.empty()) {
        result.outcome = SingleValue::Outcome::EmptyValue;
    } else {
        result.outcome = SingleValue::Outcome::Found;
        result.value = value;
    }
    return result;
}

// Shows one message for each failure outcome and returns true only for Found, so callers can
// simply stop on false.
bool BaseTavrixAnalogFunction::foundOrShowError(const SingleValue& found, const std::string& query,
                                                const std::string& emptyMessage) {
    switch (found.outcome) {
        case SingleValue::Outcome::QueryFailed:
            showError(found.failure);
            return false;
        case SingleValue::Outcome::WrongRowCount:
            showError(plugin::cFormat("Invalid record count of %d for query '%s'", found.rowCount, query.c_str()));
            return false;
        case SingleValue::Outcome::EmptyValue:
            showError(emptyMessage);
            return false;
        case SingleValue::Outcome::Found:
            break;
    }
    return true;
}

std::optional<long long> BaseTavrixAnalogFunction::lookUpWholeNumber(const std::string& query,
                                                                    const std::string& column,
                                                                    const std::string& emptyMessage,
                                                                    plugin::WholeNumberRange range) {
    const SingleValue found = lookUpSingleValue(query, column);
    // On false the message has already been shown, so the caller only sees nullopt.
    if (!foundOrShowError(found, query, emptyMessage)) return std::nullopt;
    const plugin::TableNumber number = plugin::tableNumber(found.value, range);
    // The range rejected the text or the text is no number; the error names the column, the text,
    // the query and the parser's reason, and the empty value is still returned.
    if (!number.value)
        showError(plugin::cFormat("Invalid %s field entry of '%s' for query '%s': %s", column.c_str(),
                                  found.value.c_str(), query.c_str(), number.fault.c_str()));
    return number.value;
}

int BaseTavrixAnalogFunction::checkArgumentCount(int least, int most, const std::string& message) {
    const int count = getArgumentCount();
    // Both bounds are inclusive: with least 2 and most 3, three arguments pass and four set
    // kTokenErrorArguments and return 0.
    if (count >= least && count <= most) return 1;
    setError(kTokenErrorArguments, message);
    return 0;
}

void BaseTavrixAnalogFunction::evaluateArguments() {
    // Each argument is evaluated once here; the accessors below only read the values this leaves.
    for (int i = 0; i < getArgumentCount(); ++i) getArgument(i)->evaluate(1);
}

double BaseTavrixAnalogFunction::doubleArgument(int index) const { return getArgument(index)->getValue().asDouble(); }

long BaseTavrixAnalogFunction::integerArgument(int index) const { return getArgument(index)->getValue().asInteger(); }

std::string BaseTavrixAnalogFunction::textArgument(int index) const {
    return getArgument(index)->getValue().asString();
}

bool BaseTavrixAnalogFunction::storeResult(double wholeNumber) {
    // The results go into the sensor's 32-bit fields; anything else (a span
    // or a range next to nothing, an infinity) is no value for them.
    if (!std::isfinite(wholeNumber) || wholeNumber < std::numeric_limits<int32_t>::min() ||
        wholeNumber > std::numeric_limits<int32_t>::max())
        return false;
    setValue(static_cast<long>(wholeNumber));
    return true;
}

void BaseTavrixAnalogFunction::reportWarning(const std::string& text) {
    const Error warning(text);
    // getSample(-1) picks the sample; with no sample or no current specimen the warning is
    // silently dropped.
    Sample* sample = App::instance()->getSample(-1);
    Specimen* specimen = sample != nullptr ? sample->getCurrentSpecimen() : nullptr;
    if (specimen != nullptr) specimen->addWarnings(warning);
}

void BaseTavrixAnalogFunction::stopTest() {
    StopTestCommand stop;
    stop.execute();
}

void BaseTavrixAnalogFunction::setTestStatus(double status) {
    // A missing status variable is skipped without any error.
    if (Variable* variable = VariableManager::instance()->getVariable(kTestStatusVariable))
        variable->setValue(status, -1, 1, 0);
}

void BaseTavrixAnalogFunction::showError(const std::string& text) {
    // The modal box comes first, so the warning is recorded only after the user dismisses it.
    uikit::messageBox(text, platform::kMbOk);
    reportWarning(text);
}
