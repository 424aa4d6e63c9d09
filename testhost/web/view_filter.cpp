/*
 * Turns query parameters into a ViewFilter and converts its dates and bar periods into the stored
 * timestamp texts the queries compare. Dates are parsed and printed with Qt in yyyy-MM-dd form.
 * Bounds are half-open ISO texts in UTC with milliseconds.
 */
#include "view_filter.h"

#include <QDateTime>
#include <QTimeZone>

namespace host {
namespace {

// Text that does not parse gives an invalid QDate.
QDate dateOf(const std::string& text) { return QDate::fromString(QString::fromStdString(text), "yyyy-MM-dd"); }
std::string textOf(const QDate& date) { return date.toString("yyyy-MM-dd").toStdString(); }

}  // namespace

// Both ends count: since 2024-05-01 to until 2024-05-07 is 6 days apart, so the result is 7.
int ViewFilter::days() const { return static_cast<int>(dateOf(since).daysTo(dateOf(until))) + 1; }

FirstPassWindow ViewFilter::window() const {
    // The end is the midnight after until, so runs on the until day are included: until 2024-05-07
    // gives 2024-05-08T00:00:00.000Z.
    return FirstPassWindow{.from = since + "T00:00:00.000Z",
                           .until = textOf(dateOf(until).addDays(1)) + "T00:00:00.000Z",
                           .station = station,
                           .method = method};
}

std::optional<std::pair<std::string, std::string>> periodBounds(const std::string& period) {
    const auto stored = [](const QDateTime& time) { return time.toString(Qt::ISODateWithMs).toStdString(); };
    // Length alone chooses the form: 13 characters is an hour, 10 is a day.
    const bool hour = period.size() == 13;
    if (!hour && period.size() != 10) return std::nullopt;
    QDateTime start =
        QDateTime::fromString(QString::fromStdString(period), hour ? "yyyy-MM-dd'T'HH" : "yyyy-MM-dd");
    if (!start.isValid()) return std::nullopt;
    // UTC is set on the parsed wall time, so "2024-05-02T09" yields 2024-05-02T09:00:00.000Z to
    // 2024-05-02T10:00:00.000Z.
    start.setTimeZone(QTimeZone::utc());
    return std::pair{stored(start), stored(hour ? start.addSecs(3600) : start.addDays(1))};
}

std::variant<std::optional<std::string>, std::string> oneValue(const QueryParameters& parameters,
                                                               const std::string& name) {
    const auto [first, last] = parameters.equal_range(name);
    if (first == last) return std::optional<std::string>();
    // More than one entry for the name is refused, even when the values are equal.
    if (std::next(first) != last) return "parameter " + name + " is given more than once";
    return std::optional<std::string>(first->second);
}

std::variant<ViewFilter, std::string> readViewFilter(const QueryParameters& parameters, const std::string& today,
                                                     const std::set<std::string>& more) {
    static const std::set<std::string> kTaken{"since", "until", "station", "method"};
    // Unknown names are refused before any value is checked.
    for (const auto& [name, value] : parameters)
        if (!kTaken.contains(name) && !more.contains(name)) return "unknown parameter '" + name + "'";
    ViewFilter filter;
    std::optional<std::string> values[4];
    const char* names[4] = {"since", "until", "station", "method"};
    for (int i = 0; i < 4; ++i) {
        auto value = oneValue(parameters, names[i]);
        if (auto* why = std::get_if<std::string>(&value)) return *why;
        values[i] = std::get<std::optional<std::string>>(value);
    }
    for (int i = 0; i < 2; ++i)
        if (values[i] && !isRecordDate(*values[i]))
            return std::string(names[i]) + "='" + *values[i] + "' is not a date YYYY-MM-DD";
    filter.until = values[1].value_or(today);
    // The default since is six days before until, which days() counts as 7.
    filter.since = values[0].value_or(textOf(dateOf(filter.until).addDays(-6)));
    // YYYY-MM-DD texts sort as strings the same way the dates do, so a string comparison is
    // enough.
    if (filter.since > filter.until) return "since=" + filter.since + " is after until=" + filter.until;
    if (filter.days() > kMostDaysViewed)
        return "since=" + filter.since + " to until=" + filter.until + " is more than " +
               std::to_string(kMostDaysViewed) + " days";
    // An empty station or method leaves that field unset, meaning any.
    if (values[2] && !values[2]->empty()) filter.station = values[2];
    if (values[3] && !values[3]->empty()) filter.method = values[3];
    return filter;
}

}  // namespace host
