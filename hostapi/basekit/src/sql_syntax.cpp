/*
 * Character scanners over SQL text that step over quoted strings and identifiers whole, so
 * brackets, semicolons and dashes inside them are left alone. quoteBracketedIdentifiers rewrites
 * bracketed names into double-quoted ones; splitStatements cuts a script at semicolons and drops
 * line comments.
 */
#include "basekit/sql_syntax.h"

#include <algorithm>
#include <cstddef>

namespace sqlsyntax {
namespace {

// The index just past the quoted run that starts at sql[start] (a quote
// character doubled inside the run stands for itself), or sql.size() when
// the run is never closed.
std::size_t endOfQuoted(std::string_view sql, std::size_t start, char quote) {
    std::size_t i = start + 1;
    while (i < sql.size()) {
        if (sql[i] == quote) {
            // A doubled quote continues the run: in 'it''s' the scan goes on past the pair.
            if (i + 1 < sql.size() && sql[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return sql.size();
}

std::string_view trimmed(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string quoteBracketedIdentifiers(std::string_view sql) {
    std::string out;
    out.reserve(sql.size() + 8);
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            const std::size_t end = endOfQuoted(sql, i, c);
            out.append(sql.substr(i, end - i));
            i = end;
        } else if (c == '[') {
            const std::size_t close = sql.find(']', i + 1);
            if (close == std::string_view::npos) {
                // An unclosed bracket is copied as it stands, with everything after it.
                out.append(sql.substr(i));
                break;
            }
            out += '"';
            for (char n : sql.substr(i + 1, close - i - 1)) {
                // Quotes inside the name are doubled: [a"b] becomes "a""b".
                if (n == '"') out += '"';
                out += n;
            }
            out += '"';
            i = close + 1;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::vector<std::string> splitStatements(std::string_view script) {
    std::vector<std::string> statements;
    std::string current;
    const auto finish = [&] {
        const std::string_view statement = trimmed(current);
        if (!statement.empty()) statements.emplace_back(statement);
        current.clear();
    };
    std::size_t i = 0;
    while (i < script.size()) {
        const char c = script[i];
        if (c == '\'' || c == '"' || c == '[') {
            const std::size_t end =
                c == '[' ? std::min(script.find(']', i + 1), script.size() - 1) + 1 : endOfQuoted(script, i, c);
            current.append(script.substr(i, end - i));
            i = end;
        } else if (c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
            const std::size_t lineEnd = script.find('\n', i);
            // The newline is kept, so words on either side of a comment stay apart.
            i = lineEnd == std::string_view::npos ? script.size() : lineEnd;
        } else if (c == ';') {
            finish();
            ++i;
        } else {
            current += c;
            ++i;
        }
    }
    // Keeps a last statement that has no closing semicolon.
    finish();
    return statements;
}

}  // namespace sqlsyntax
