#include "basekit/sql_syntax.h"

#include <gtest/gtest.h>

namespace {

struct QuoteCase {
    const char* sql;
    const char* expected;
};

TEST(SqlSyntax, BracketedIdentifiersBecomeQuotedOutsideLiterals) {
    const QuoteCase cases[] = {
        {"SELECT [Cycle Time] FROM [Tavrix Cycle Time Table] WHERE Output LIKE '%ANALOG%'",
         R"(SELECT "Cycle Time" FROM "Tavrix Cycle Time Table" WHERE Output LIKE '%ANALOG%')"},
        {"UPDATE [Tavrix Firmware Rules] SET Uploads = 8 WHERE Enabled = 1 AND [Current SW Rev] = '000000C8'",
         R"(UPDATE "Tavrix Firmware Rules" SET Uploads = 8 WHERE Enabled = 1 AND "Current SW Rev" = '000000C8')"},
        // Brackets inside a literal, also after a doubled quote, stay text.
        {"SELECT [a] FROM t WHERE b = '[x]' OR c = 'it''s [y]'",
         R"(SELECT "a" FROM t WHERE b = '[x]' OR c = 'it''s [y]')"},
        // ... and so do brackets inside an identifier quoted already.
        {R"(SELECT "[kept]", [b] FROM t)", R"(SELECT "[kept]", "b" FROM t)"},
        // A double quote inside brackets is doubled in the quoted name.
        {R"(SELECT [say "hi"] FROM t)", R"(SELECT "say ""hi""" FROM t)"},
        // Unclosed brackets and literals are left for the server to refuse.
        {"SELECT [Open FROM t", "SELECT [Open FROM t"},
        {"SELECT 'never closed [x]", "SELECT 'never closed [x]"},
        {"", ""},
    };
    for (const QuoteCase& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(sqlsyntax::quoteBracketedIdentifiers(c.sql), c.expected);
    }
}

TEST(SqlSyntax, ScriptSplitsAtSemicolonsOutsideLiteralsAndComments) {
    const std::string script =
        "-- a comment; not a statement\n"
        "CREATE TABLE [a;b] (x TEXT);\n"
        "INSERT INTO \"a;b\" VALUES ('one;two'), ('it''s;');  -- trailing; comment\n"
        "  ;  ;\n"
        "SELECT 1";
    const std::vector<std::string> expected = {
        "CREATE TABLE [a;b] (x TEXT)",
        "INSERT INTO \"a;b\" VALUES ('one;two'), ('it''s;')",
        "SELECT 1",
    };
    EXPECT_EQ(sqlsyntax::splitStatements(script), expected);
    EXPECT_TRUE(sqlsyntax::splitStatements("-- only a comment\n  \n").empty());
}

}  // namespace
