#pragma once
// What the connection tests share: the engine as the test's parameter, the
// sample database on it, and the machine registry pointed at a file of the
// test's own.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "basekit/sql_connection.h"
#include "basekit/testing/sql_test_databases.h"
#include "platform/testing/temp_dir.h"

namespace sqlfixture {

enum class Engine { sqlite, postgres };

inline std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::sqlite ? "SQLite" : "PostgreSQL";
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline int openAt(SQLConnection& connection, const sqltest::DatabaseAddress& address) {
    connection.setServer(address.server);
    connection.setDatabase(address.database);
    return connection.open();
}

// The column's value in the first row of the query, or nothing when the
// query failed or gave no row.
inline std::optional<std::string> firstValue(SQLConnection& connection, const std::string& sql, const std::string& column) {
    auto rows = connection.openFromCommand(sql);
    std::string value;
    if (!rows || rows->readRow() != 1 || rows->getValue(column, value, "") != 1) return std::nullopt;
    return value;
}

// Points the machine registry at a file of the test's folder while it lives.
class RegistryFileGuard {
public:
    RegistryFileGuard(const testsupport::TempDir& dir, const std::string& text)
        : path_(dir.write("registry.ini", text)) {
        if (const char* old = std::getenv("VELMOR_REGISTRY")) previous_ = old;
        ::setenv("VELMOR_REGISTRY", path_.c_str(), 1);
    }
    ~RegistryFileGuard() {
        if (previous_)
            ::setenv("VELMOR_REGISTRY", previous_->c_str(), 1);
        else
            ::unsetenv("VELMOR_REGISTRY");
    }
    RegistryFileGuard(const RegistryFileGuard&) = delete;
    RegistryFileGuard& operator=(const RegistryFileGuard&) = delete;

private:
    std::string path_;
    std::optional<std::string> previous_;
};

inline const std::string kHostKey = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\n";

// The sample database on the test's engine (PostgreSQL cases skip, naming
// why, where no server answers).
class SampleDatabaseTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (GetParam() == Engine::postgres) {
            SQLTEST_REQUIRE_POSTGRES();
            auto made = sqltest::ScratchPostgresDatabase::create(sqltest::sampleSchemaText());
            if (auto* why = std::get_if<std::string>(&made)) FAIL() << *why;
            scratch_.emplace(std::move(std::get<sqltest::ScratchPostgresDatabase>(made)));
            address_ = scratch_->address();
        } else {
            address_ = sqltest::createSqliteDatabase(dir_.file("production.db"), sqltest::sampleSchemaText());
        }
    }

    testsupport::TempDir dir_;
    std::optional<sqltest::ScratchPostgresDatabase> scratch_;  // outlives the connections
    sqltest::DatabaseAddress address_;
};

}  // namespace sqlfixture
