// The count of a firmware rule's upload, on an SQLite file and on a
// PostgreSQL server (skipped, naming why, where none answers): what the
// lookup finds, the Uploads values that are no count, a count the database
// refuses, and stations counting on one rule at once.
#include "plugin/firmware_rule_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "basekit/sql_connection.h"
#include "basekit/testing/sql_test_databases.h"
#include "platform/testing/temp_dir.h"

namespace {

using Outcome = plugin::FirmwareRuleCount::Outcome;
using Strings = std::vector<std::string>;

enum class Engine { sqlite, postgres };

std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::sqlite ? "SQLite" : "PostgreSQL";
}

class FirmwareRuleCountTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        firmware_ = dir_.write("firmware.hex", "00 03 AA BB CC\n00 01 DD\n");
        broken_ = dir_.write("broken.hex", "00 05 AA BB\n");  // a frame cut short
        // The sample's rules (000000C8 enabled with 7; 000000C9 enabled with
        // 12 and disabled with 3) and one version per case below.
        std::string script = sqltest::sampleSchemaText() +
                             "INSERT INTO \"Tavrix Firmware Rules\" (\"Firmware Filename\", Uploads, Enabled, "
                             "\"Current SW Rev\") VALUES\n";
        const struct {
            const std::string& file;
            const char* uploads;
            int enabled;
            const char* version;
        } rules[] = {
            {firmware_, "7", 1, "00000100"},     {firmware_, " 41 ", 1, "00000101"},
            {firmware_, "abc", 1, "00000102"},   {firmware_, "", 1, "00000103"},
            {firmware_, "12x", 1, "00000104"},   {firmware_, "-1", 1, "00000105"},
            {firmware_, "999999999999999", 1, "00000106"},
            {firmware_, "1000000000000000", 1, "00000107"},
            {firmware_, "3", 1, "00000108"},     {firmware_, "4", 1, "00000108"},
            {broken_, "5", 1, "00000109"},       {firmware_, "6", 0, "0000010A"},
            {relative_, "1", 1, "0000010B"},
        };
        for (const auto& r : rules)
            script += std::string(&r == rules ? "    " : ",\n    ") + "('" + r.file + "', '" + r.uploads + "', " +
                      std::to_string(r.enabled) + ", '" + r.version + "')";
        // The sample's rules name files of an installation; here they get the test's.
        script += ";\nUPDATE \"Tavrix Firmware Rules\" SET \"Firmware Filename\" = '" + firmware_ +
                  "' WHERE \"Firmware Filename\" LIKE 'firmware/%';\n";
        if (GetParam() == Engine::postgres) {
            SQLTEST_REQUIRE_POSTGRES();
            auto made = sqltest::ScratchPostgresDatabase::create(script);
            if (auto* why = std::get_if<std::string>(&made)) FAIL() << *why;
            scratch_.emplace(std::move(std::get<sqltest::ScratchPostgresDatabase>(made)));
            address_ = scratch_->address();
        } else {
            address_ = sqltest::createSqliteDatabase(dir_.file("production.db"), script);
        }
        ASSERT_EQ(openAt(station_), 1) << station_.getErrorMessage();
    }

    int openAt(SQLConnection& connection) const {
        connection.setServer(address_.server);
        connection.setDatabase(address_.database);
        return connection.open();
    }

    // Uploads of every rule of the version, enabled or not, sorted; read on
    // a connection of its own, so only what was committed shows.
    Strings uploadsOf(const std::string& version) const {
        SQLConnection observer;
        if (openAt(observer) != 1) return {"cannot open: " + observer.getErrorMessage()};
        auto rows = observer.openFromCommand(
            "SELECT Uploads FROM [Tavrix Firmware Rules] WHERE [Current SW Rev] = ?", {version});
        if (!rows) return {"query failed: " + observer.getErrorMessage()};
        Strings out;
        std::string value;
        while (rows->readRow() == 1 && rows->getValue("Uploads", value, "<null>") == 1) out.push_back(value);
        std::sort(out.begin(), out.end());
        return out;
    }

    testsupport::TempDir dir_;
    std::string firmware_;
    std::string broken_;
    const std::string relative_ = "firmware.hex";  // in dir_
    std::optional<sqltest::ScratchPostgresDatabase> scratch_;  // outlives the connections
    sqltest::DatabaseAddress address_;
    SQLConnection station_;
};

TEST_P(FirmwareRuleCountTest, CountsOneUsableRuleAndRefusesWhatIsNoCount) {
    const std::string refusedFile = "Firmware file '" + broken_ + "' refused before the download: ";
    const auto badUploads = [](const char* value, const char* version, const char* why) {
        return std::string("Invalid Uploads entry of '") + value + "' in [Tavrix Firmware Rules] for FW " + version +
               ": " + why;
    };
    const struct {
        const char* version;
        Outcome outcome;
        long long uploadsNow;  // Counted
        std::string reason;    // Failed: the whole reason, or how it begins (file refused)
        Strings uploadsAfter;
    } cases[] = {
        {"00000100", Outcome::Counted, 8, "", {"8"}},
        {"00000101", Outcome::Counted, 42, "", {"42"}},
        {"000000C9", Outcome::Counted, 13, "", {"13", "3"}},  // the disabled rule stays
        {"00000106", Outcome::Counted, 1'000'000'000'000'000, "", {"1000000000000000"}},
        {"0000010A", Outcome::NoRule, 0, "", {"6"}},
        {"00000000", Outcome::NoRule, 0, "", {}},
        {"00000102", Outcome::Failed, 0, badUploads("abc", "00000102", "not a whole number"), {"abc"}},
        {"00000103", Outcome::Failed, 0, badUploads("", "00000103", "not a whole number"), {""}},
        {"00000104", Outcome::Failed, 0, badUploads("12x", "00000104", "not a whole number"), {"12x"}},
        {"00000105", Outcome::Failed, 0, badUploads("-1", "00000105", "outside 0 to 999999999999999"), {"-1"}},
        {"00000107", Outcome::Failed, 0,
         badUploads("1000000000000000", "00000107", "outside 0 to 999999999999999"), {"1000000000000000"}},
        {"00000108", Outcome::Failed, 0, "Invalid record count for Tavrix Analog Firmware of 2 for FW 00000108",
         {"3", "4"}},
        {"00000109", Outcome::Failed, 0, refusedFile, {"5"}},
        // After each failure above the station counts on as before.
        {"00000100", Outcome::Counted, 9, "", {"9"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        const plugin::FirmwareRuleCount count = plugin::countFirmwareRule(station_, c.version, dir_.file(""));
        EXPECT_EQ(count.outcome, c.outcome) << count.reason;
        if (c.outcome == Outcome::Counted) {
            EXPECT_EQ(count.uploadsNow, c.uploadsNow);
            EXPECT_EQ(count.firmwareFile, firmware_);
        }
        if (c.reason == refusedFile) {
            EXPECT_TRUE(count.reason.starts_with(refusedFile)) << count.reason;
            EXPECT_GT(count.reason.size(), refusedFile.size()) << "the file's fault follows";
        } else {
            EXPECT_EQ(count.reason, c.reason);
        }
        EXPECT_EQ(uploadsOf(c.version), c.uploadsAfter);
    }
}

TEST_P(FirmwareRuleCountTest, ACountTheDatabaseRefusesIsRolledBackWithItsMessage) {
    // The rule of 000000C8 keeps its count: the lock (no change) passes, the
    // write of the next number is refused.
    const std::string freeze =
        GetParam() == Engine::sqlite
            ? "CREATE TRIGGER frozen_uploads BEFORE UPDATE ON [Tavrix Firmware Rules] "
              "WHEN NEW.Uploads <> OLD.Uploads AND OLD.[Current SW Rev] = '000000C8' "
              "BEGIN SELECT RAISE(ABORT, 'uploads of 000000C8 are frozen'); END"
            : "CREATE FUNCTION frozen_uploads() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
              "IF NEW.Uploads <> OLD.Uploads AND OLD.[Current SW Rev] = '000000C8' THEN "
              "RAISE EXCEPTION 'uploads of 000000C8 are frozen'; END IF; RETURN NEW; END $$";
    long changed = 0;
    ASSERT_EQ(station_.runUpdateCommand(freeze, changed), 1) << station_.getErrorMessage();
    if (GetParam() == Engine::postgres) {
        ASSERT_EQ(station_.runUpdateCommand("CREATE TRIGGER frozen_uploads BEFORE UPDATE ON [Tavrix Firmware Rules] "
                                            "FOR EACH ROW EXECUTE FUNCTION frozen_uploads()",
                                            changed),
                  1)
            << station_.getErrorMessage();
    }

    const plugin::FirmwareRuleCount refused = plugin::countFirmwareRule(station_, "000000C8", "");
    EXPECT_EQ(refused.outcome, Outcome::Failed);
    EXPECT_NE(refused.reason.find("uploads of 000000C8 are frozen"), std::string::npos) << refused.reason;
    EXPECT_EQ(uploadsOf("000000C8"), Strings{"7"});
    // Rolled back: the same connection counts another rule at once.
    const plugin::FirmwareRuleCount next = plugin::countFirmwareRule(station_, "000000C9", "");
    EXPECT_EQ(next.outcome, Outcome::Counted) << next.reason;
    EXPECT_EQ(uploadsOf("000000C9"), (Strings{"13", "3"}));
}

TEST_P(FirmwareRuleCountTest, ARelativeFileIsTakenFromTheBaseFolder) {
    // Elsewhere the file is not there: refused, naming the path it was looked for at.
    const plugin::FirmwareRuleCount elsewhere = plugin::countFirmwareRule(station_, "0000010B", "/no/such/folder");
    EXPECT_EQ(elsewhere.outcome, Outcome::Failed);
    EXPECT_TRUE(elsewhere.reason.starts_with("Firmware file '/no/such/folder/firmware.hex' refused")) << elsewhere.reason;
    EXPECT_EQ(uploadsOf("0000010B"), Strings{"1"});

    const plugin::FirmwareRuleCount counted = plugin::countFirmwareRule(station_, "0000010B", dir_.file("sub/.."));
    EXPECT_EQ(counted.outcome, Outcome::Counted) << counted.reason;
    EXPECT_EQ(counted.firmwareFile, firmware_);
    EXPECT_EQ(uploadsOf("0000010B"), Strings{"2"});
}

TEST_P(FirmwareRuleCountTest, StationsCountingOnOneRuleAtOnceLoseNoCount) {
    // Each station with a connection of its own, as on a production line;
    // all start together while another session holds the rule's row, so
    // that every station has read the rule before any can count (a count
    // read and written back without the row's lock would then give 8 for
    // all). The hold only widens that window: the counts do not depend on
    // how long it is.
    constexpr int kStations = 8;
    constexpr auto kHold = std::chrono::milliseconds(300);
    SQLConnection holder;
    ASSERT_EQ(openAt(holder), 1) << holder.getErrorMessage();
    ASSERT_EQ(holder.beginTransaction(), 1) << holder.getErrorMessage();
    long held = 0;
    ASSERT_EQ(holder.runUpdateCommand(
                  "UPDATE [Tavrix Firmware Rules] SET Enabled = Enabled WHERE [Current SW Rev] = '00000100'", held),
              1)
        << holder.getErrorMessage();

    std::latch start(kStations + 1);
    std::vector<plugin::FirmwareRuleCount> counts(kStations);
    std::vector<std::thread> stations;
    for (int s = 0; s < kStations; ++s) {
        stations.emplace_back([&, s] {
            SQLConnection connection;
            const bool opened = openAt(connection) == 1;
            start.arrive_and_wait();
            counts[s] = opened ? plugin::countFirmwareRule(connection, "00000100", "")
                               : plugin::FirmwareRuleCount{Outcome::Failed, connection.getErrorMessage(), "", 0};
        });
    }
    start.arrive_and_wait();
    std::this_thread::sleep_for(kHold);
    EXPECT_EQ(holder.commitTransaction(), 1) << holder.getErrorMessage();
    for (std::thread& station : stations) station.join();

    std::vector<long long> numbers;
    for (const plugin::FirmwareRuleCount& count : counts) {
        EXPECT_EQ(count.outcome, Outcome::Counted) << count.reason;
        numbers.push_back(count.uploadsNow);
    }
    std::sort(numbers.begin(), numbers.end());
    // Each station's count is its own: 8, 9, ... 15 from 7.
    std::vector<long long> expected(kStations);
    for (int s = 0; s < kStations; ++s) expected[s] = 8 + s;
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(uploadsOf("00000100"), Strings{"15"});
}

INSTANTIATE_TEST_SUITE_P(Engines, FirmwareRuleCountTest, ::testing::Values(Engine::sqlite, Engine::postgres),
                         engineName);

}  // namespace
