#pragma once
// printf-style formatting of texts that come from resource modules. The
// pattern is data, not code: each conversion takes the next argument and
// formats it by its own type, whatever the conversion letter says, so a
// translated text with a wrong or extra placeholder shows a wrong-looking
// text but never reads memory it should not. Conversions without an
// argument stay as they stand.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace platform {

using FormatArgument = std::variant<long long, double, std::string>;

std::string formatText(const std::string& pattern, const std::vector<FormatArgument>& arguments);

template <class... Args>
std::string formatTextOf(const std::string& pattern, const Args&... args) {
    auto toArgument = [](const auto& a) -> FormatArgument {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_floating_point_v<T>)
            return static_cast<double>(a);
        else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
            return static_cast<long long>(a);
        else
            return std::string(a);
    };
    return formatText(pattern, {toArgument(args)...});
}

}  // namespace platform
