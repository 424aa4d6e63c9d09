#pragma once
// One row of a record set read column by column, for the queries over the
// run-record tables: the first failure (a missing column, a value that is
// not a number) is kept, so that a reader takes every column and then
// checks once.
#include <charconv>
#include <optional>
#include <string>

#include "basekit/sql_connection.h"

namespace host {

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
    long whole(const char* column) {
        const std::string value = text(column);
        long n = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
        if ((error != std::errc() || end != value.data() + value.size()) && error_.empty())
            error_ = std::string("column ") + column + " holds '" + value + "', not a whole number";
        return n;
    }
    double number(const char* column) {
        const std::string value = text(column);
        double x = 0.0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), x);
        if ((error != std::errc() || end != value.data() + value.size()) && error_.empty())
            error_ = std::string("column ") + column + " holds '" + value + "', not a number";
        return x;
    }
    // Records a failure found by the caller (a value of the wrong form),
    // unless an earlier one is kept.
    void fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
    }
    const std::string& error() const { return error_; }

private:
    SQLRecordset& rows_;
    std::string error_;
};

}  // namespace host
