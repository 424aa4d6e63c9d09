/*
 * Reads and checks the serve command's token file, compares a presented token with the secret, and
 * pulls the token out of a Cookie header. readTokenFile returns the secret at variant index 0 or
 * an error message at index 1; both alternatives are strings, so only the index tells them apart.
 * tokenOfCookieHeader finds the value a browser sends back, and that value is then given to
 * tokenMatches together with the secret from readTokenFile.
 */
#include "access_token.h"

#include <fstream>
#include <sstream>

namespace host {
namespace {

// Strips spaces, tabs, CR and LF at both ends: "  abc\n" gives first 2 and last 4, so "abc";
// all-whitespace text gives an empty string.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::variant<std::string, std::string> readTokenFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::variant<std::string, std::string>(std::in_place_index<1>,
                                                             "--token-file: cannot read " + path);
    std::ostringstream text;
    text << file.rdbuf();
    std::string secret = trimmed(text.str());
    // The length is taken after trimming, so a newline at the file's end does not count toward the
    // sixteen characters.
    if (secret.size() < kShortestToken)
        return std::variant<std::string, std::string>(
            std::in_place_index<1>, "--token-file: the secret in " + path + " has " + std::to_string(secret.size()) +
                                        " characters; it needs at least " + std::to_string(kShortestToken));
    // Refuses control characters, space, DEL, non-ASCII bytes and ; , " and \; a ';' in the secret
    // would split its cookie pair in tokenOfCookieHeader.
    for (const char c : secret)
        if (static_cast<unsigned char>(c) <= ' ' || c == ';' || c == ',' || c == '"' || c == '\\' ||
            static_cast<unsigned char>(c) >= 0x7f)
            return std::variant<std::string, std::string>(
                std::in_place_index<1>, "--token-file: the secret in " + path +
                                            " may hold only visible ASCII characters without ; , \" and \\");
    return std::variant<std::string, std::string>(std::in_place_index<0>, std::move(secret));
}

bool tokenMatches(const std::string& given, const std::string& secret) {
    // An empty secret matches nothing, which also keeps the modulo below from dividing by zero.
    if (secret.empty()) return false;
    // A length difference already marks a mismatch, but the loop still runs over every byte of
    // given, wrapping into the secret with i % secret.size(). The work therefore depends on
    // given's length, not on where the bytes first differ.
    unsigned char difference = given.size() == secret.size() ? 0 : 1;
    for (std::size_t i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ secret[i % secret.size()]);
    return difference == 0;
}

std::optional<std::string> tokenOfCookieHeader(const std::string& header) {
    const std::string name = std::string(kTokenCookie) + "=";
    std::size_t at = 0;
    while (at < header.size()) {
        const std::size_t end = header.find(';', at);
        // Each ';'-separated pair is trimmed, so "a=1; tavrix_token=XYZ" yields "tavrix_token=XYZ"
        // and returns "XYZ"; the first pair with the name wins.
        const std::string pair = trimmed(header.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (pair.starts_with(name)) return pair.substr(name.size());
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return std::nullopt;
}

}  // namespace host
