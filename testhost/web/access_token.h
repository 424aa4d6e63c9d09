#pragma once
// The secret of `tavrix-host serve --token-file FILE`: a browser gives it
// once (/?token=SECRET), the server answers with a cookie that carries it,
// and every later request shows that cookie; a script may give it as
// "Authorization: Bearer SECRET" instead.
#include <optional>
#include <string>
#include <variant>

namespace host {

inline constexpr const char* kTokenCookie = "tavrix_token";
// A secret shorter than this is refused: it could be guessed.
inline constexpr std::size_t kShortestToken = 16;

// The file's secret (its text without the white space around it), or why it
// cannot serve (missing, unreadable, too short).
std::variant<std::string, std::string> readTokenFile(const std::string& path);

// True when `given` is the secret; the comparison takes as long whatever
// the first difference, so that timing tells nothing of it.
bool tokenMatches(const std::string& given, const std::string& secret);

// The value of the cookie kTokenCookie in a Cookie header; none without it.
std::optional<std::string> tokenOfCookieHeader(const std::string& header);

}  // namespace host
