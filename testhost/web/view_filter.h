#pragma once
// The runs a page or an API call of `tavrix-host serve` asks for, read from
// its query parameters: since=DATE&until=DATE (YYYY-MM-DD, UTC days, both
// included; default the last 7 days up to today), station=NAME,
// method=NAME (empty: any), and what else the call takes. Every parameter
// not taken, and every value of the wrong form, is refused by name.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>

#include "first_pass_yield.h"

namespace host {

// The longest range a call reads: a year of days.
inline constexpr int kMostDaysViewed = 366;

using QueryParameters = std::multimap<std::string, std::string>;

struct ViewFilter {
    std::string since;  // YYYY-MM-DD
    std::string until;  // YYYY-MM-DD, not before since
    std::optional<std::string> station;
    std::optional<std::string> method;

    int days() const;  // since to until, both counted
    // The first runs it selects: from since's midnight (UTC) to the one after until's.
    FirstPassWindow window() const;
};

// `today` is YYYY-MM-DD (UTC). `more` names the parameters that the call
// takes besides the filter's; their values are the caller's to read.
std::variant<ViewFilter, std::string> readViewFilter(const QueryParameters& parameters, const std::string& today,
                                                     const std::set<std::string>& more = {});

// The stored bounds [from, until) of a period of the yield's bars: a UTC day
// "2024-05-02" or hour "2024-05-02T09"; none for any other text.
std::optional<std::pair<std::string, std::string>> periodBounds(const std::string& period);

// The one value of a parameter (none when absent), or why not (given twice).
std::variant<std::optional<std::string>, std::string> oneValue(const QueryParameters& parameters,
                                                               const std::string& name);

}  // namespace host
