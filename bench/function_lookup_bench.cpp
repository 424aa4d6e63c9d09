#include "function_lookup_bench.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <variant>

#include "basekit/testing/sql_test_databases.h"
#include "platform/testing/temp_dir.h"
#include "plugin/base_tavrix_analog_function.h"
#include "plugin/brick_entry_points.h"
#include "testkit/argument_tokens.h"

namespace {

std::unique_ptr<BaseTavrixAnalogFunction> make(const char* className, std::initializer_list<TokenValue> arguments) {
    std::unique_ptr<BaseTavrixAnalogFunction> function(dynamic_cast<BaseTavrixAnalogFunction*>(ProduceObject(className)));
    for (const TokenValue& value : arguments) function->addArgument(std::make_unique<ConstantToken>(value, value.asString()));
    return function;
}

void measure(const char* engine, const sqltest::DatabaseAddress& address, const testsupport::TempDir& dir, int count) {
    const std::string registry = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\nSQLServer=" + address.server +
                                 "\nSQLDatabase=" + address.database + "\n";
    ::setenv("VELMOR_REGISTRY", dir.write("registry.ini", registry).c_str(), 1);
    struct Subject {
        const char* name;
        std::unique_ptr<BaseTavrixAnalogFunction> function;
        long expected;
    } subjects[] = {
        {"TavrixAnalogCycleTime(3000.0)", make("TavrixAnalogCycleTimeFunction", {3000.0}), 8000},
        {"TavrixAnalogGlobalConfiguration(0, 3000.0, \"V12\", 0.0)",
         make("TavrixAnalogGlobalConfigurationFunction", {0L, 3000.0, "V12", 0.0}), 0x338005},
    };
    for (Subject& s : subjects) {
        if (s.function->isValid() != 1 || s.function->evaluate(1).asInteger() != s.expected) {
            std::printf("%-10s %-55s gives %ld, not %ld: not measured\n", engine, s.name,
                        s.function->getValue().asInteger(), s.expected);
            continue;
        }
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) s.function->evaluate(1);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-10s %-55s %8.3f ms per evaluation (%d evaluations)\n", engine, s.name, ms / count, count);
    }
}

}  // namespace

namespace lookupbench {

void printLookupFigures(int count) {
    testsupport::TempDir dir;
    const auto sqlite = sqltest::createSqliteDatabase(dir.file("production.db"), sqltest::sampleSchemaText());
    measure("SQLite", sqlite, dir, count);
    if (auto why = sqltest::postgresUnavailableReason()) {
        std::printf("PostgreSQL not measured: %s\n", why->c_str());
        return;
    }
    auto created = sqltest::ScratchPostgresDatabase::create(sqltest::sampleSchemaText());
    if (auto* why = std::get_if<std::string>(&created)) {
        std::printf("PostgreSQL not measured: %s\n", why->c_str());
        return;
    }
    measure("PostgreSQL", std::get<sqltest::ScratchPostgresDatabase>(created).address(), dir, count);
}

}  // namespace lookupbench

