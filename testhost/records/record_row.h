#pragma once
// One row of a record set read column by column, for the queries over the
// run-record tables: the first failure (a missing column, a value that is
// not a number) is kept, so that a reader takes every column and then
// checks once.
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "basekit/sql_connection.h"

namespace host {

// Runs a statement that changes rows, its values bound; empty, or the
// connection's error.
inline std::optional<std::string> runUpdate(SQLConnection& connection, const std::string& sql,
                                            const std::vector<SQLParameter>& values) {
    long count = 0;
    if (connection.runUpdateCommand(sql, values, count) == 1) return std::nullopt;
    return connection.getErrorMessage();
}

// The row's columns as texts; a NULL reads as empty (the records never
// store an empty text where they may store NULL).
class RecordRow {
public:
    explicit RecordRow(SQLRecordset& rows) : rows_(rows) {}
    std::string text(const char* column) {
        std::string value;
        if (rows_.getValue(column, value, "") != 1 && error_.empty()) error_ = rows_.getErrorMessage();
        return value;
    }
    std::optional<std::string> optionalText(const char* column) {
        std::string value = text(column);
        return value.empty() ? std::nullopt : std::optional<std::string>(std::move(value));
    }
    long whole(const char* column) { return parsed<long>(column, "a whole number"); }
    double number(const char* column) { return parsed<double>(column, "a number"); }
    // Records a failure found by the caller (a value of the wrong form),
    // unless an earlier one is kept.
    void fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
    }
    const std::string& error() const { return error_; }

private:
    template <class T>
    T parsed(const char* column, const char* kind) {
        const std::string value = text(column);
        T parsedValue{};
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsedValue);
        if ((error != std::errc() || end != value.data() + value.size()) && error_.empty())
            error_ = std::string("column ") + column + " holds '" + value + "', not " + kind;
        return parsedValue;
    }

    SQLRecordset& rows_;
    std::string error_;
};

}  // namespace host
