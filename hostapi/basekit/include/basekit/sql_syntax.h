#pragma once
// The text rules of the production database's statements, kept apart from
// the engines so that they can be checked on their own.
#include <string>
#include <string_view>
#include <vector>

namespace sqlsyntax {

// Rewrites every [bracketed identifier] to a "double-quoted" one, doubling a
// double quote inside it. Text inside 'string literals' (with '' for a quote)
// and inside "quoted identifiers" stays as written, and so does a bracket
// that is never closed: the server then names the fault.
std::string quoteBracketedIdentifiers(std::string_view sql);

// Splits a script into its statements at the semicolons outside literals,
// quoted identifiers and brackets; drops "--" comments and blank statements.
// Each statement is returned without its semicolon and trimmed.
std::vector<std::string> splitStatements(std::string_view script);

}  // namespace sqlsyntax
