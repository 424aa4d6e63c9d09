// The lookup of a firmware rule and the count of its upload, on an SQLite
// file and on a PostgreSQL server (skipped, naming why, where none answers):
// what the lookup finds, the Uploads values that are no count, a rule that
// changed between the lookup and the count, a count the database refuses,
// and stations counting on one rule at once.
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

using Outcome = plugin::FirmwareRule::Outcome;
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

TEST_P(FirmwareRuleCountTest, FindsOneUsableRuleAndCountsItsUpload) {
    const std::string refusedFile = "Firmware file '" + broken_ + "' refused before the download: ";
    const auto badUploads = [](const char* value, const char* version, const char* why) {
        return std::string("Invalid Uploads entry of '") + value + "' in [Tavrix Firmware Rules] for FW " + version +
               ": " + why;
    };
    const struct {
        const char* version;
        Outcome outcome;
        long long uploadsNow;  // Found: after its count
        std::string reason;    // Failed: the whole reason, or how it begins (file refused)
        Strings uploadsAfter;
    } cases[] = {
        {"00000100", Outcome::Found, 8, "", {"8"}},
        {"00000101", Outcome::Found, 42, "", {"42"}},
        {"000000C9", Outcome::Found, 13, "", {"13", "3"}},  // the disabled rule stays
        {"00000106", Outcome::Found, 1'000'000'000'000'000, "", {"1000000000000000"}},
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
        {"00000100", Outcome::Found, 9, "", {"9"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        const Strings before = uploadsOf(c.version);
        const plugin::FirmwareRule rule = plugin::findFirmwareRule(station_, c.version, dir_.file(""));
        EXPECT_EQ(rule.outcome, c.outcome) << rule.reason;
        EXPECT_EQ(uploadsOf(c.version), before) << "the lookup writes nothing";
        if (c.outcome == Outcome::Found) {
            EXPECT_EQ(rule.firmwareFile, firmware_);
            const plugin::FirmwareUploadCount count = plugin::countFirmwareUpload(station_, rule);
            EXPECT_TRUE(count.counted) << count.reason;
            EXPECT_EQ(count.uploadsNow, c.uploadsNow);
        } else if (c.reason == refusedFile) {
            EXPECT_TRUE(rule.reason.starts_with(refusedFile)) << rule.reason;
            EXPECT_GT(rule.reason.size(), refusedFile.size()) << "the file's fault follows";
        } else {
            EXPECT_EQ(rule.reason, c.reason);
        }
        EXPECT_EQ(uploadsOf(c.version), c.uploadsAfter);
    }
}

TEST_P(FirmwareRuleCountTest, ARuleChangedSinceItWasFoundIsNotCounted) {
    // Each case a rule of its own (Uploads 7), found, then changed by another
    // station's session before the download begins.
    const std::string changed =
        " changed in [Tavrix Firmware Rules] while its upload was being counted";
    const struct {
        const char* version;
        const char* change;  // ? is the version
        std::string reason;  // after "The firmware rule for FW <version>", or whole
        Strings uploadsAfter;
    } cases[] = {
        {"00000200", "UPDATE [Tavrix Firmware Rules] SET Enabled = 0 WHERE [Current SW Rev] = ?", changed, {"7"}},
        {"00000201", "UPDATE [Tavrix Firmware Rules] SET [Firmware Filename] = 'other.hex' WHERE [Current SW Rev] = ?",
         changed, {"7"}},
        {"00000202",
         "INSERT INTO [Tavrix Firmware Rules] ([Firmware Filename], Uploads, Enabled, [Current SW Rev]) "
         "SELECT [Firmware Filename], '1', 1, [Current SW Rev] FROM [Tavrix Firmware Rules] WHERE [Current SW Rev] = ?",
         changed, {"1", "7"}},
        {"00000203", "UPDATE [Tavrix Firmware Rules] SET Uploads = 'x7' WHERE [Current SW Rev] = ?",
         "Invalid Uploads entry of 'x7' in [Tavrix Firmware Rules] for FW 00000203: not a whole number", {"x7"}},
    };
    SQLConnection other;
    ASSERT_EQ(openAt(other), 1) << other.getErrorMessage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        long rows = 0;
        ASSERT_EQ(other.runUpdateCommand("INSERT INTO [Tavrix Firmware Rules] ([Firmware Filename], Uploads, Enabled, "
                                         "[Current SW Rev]) VALUES (?, '7', 1, ?)",
                                         {firmware_, c.version}, rows),
                  1)
            << other.getErrorMessage();
        const plugin::FirmwareRule rule = plugin::findFirmwareRule(station_, c.version, "");
        ASSERT_EQ(rule.outcome, Outcome::Found) << rule.reason;
        ASSERT_EQ(other.runUpdateCommand(c.change, {c.version}, rows), 1) << other.getErrorMessage();
        ASSERT_EQ(rows, 1);
        const plugin::FirmwareUploadCount count = plugin::countFirmwareUpload(station_, rule);
        EXPECT_FALSE(count.counted);
        EXPECT_EQ(count.reason,
                  c.reason == changed ? "The firmware rule for FW " + std::string(c.version) + changed : c.reason);
        EXPECT_EQ(uploadsOf(c.version), c.uploadsAfter);
    }
}

TEST_P(FirmwareRuleCountTest, OnlyAFoundRuleIsCounted) {
    for (const char* version : {"00000000", "00000108"}) {  // no rule; two rules
        SCOPED_TRACE(version);
        const plugin::FirmwareRule rule = plugin::findFirmwareRule(station_, version, "");
        ASSERT_NE(rule.outcome, Outcome::Found);
        const Strings before = uploadsOf(version);
        const plugin::FirmwareUploadCount count = plugin::countFirmwareUpload(station_, rule);
        EXPECT_FALSE(count.counted);
        EXPECT_EQ(count.reason, std::string("No firmware rule was found for FW ") + version + ": nothing to count");
        EXPECT_EQ(uploadsOf(version), before);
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

    const plugin::FirmwareRule frozen = plugin::findFirmwareRule(station_, "000000C8", "");
    ASSERT_EQ(frozen.outcome, Outcome::Found) << frozen.reason;
    const plugin::FirmwareUploadCount refused = plugin::countFirmwareUpload(station_, frozen);
    EXPECT_FALSE(refused.counted);
    EXPECT_NE(refused.reason.find("uploads of 000000C8 are frozen"), std::string::npos) << refused.reason;
    EXPECT_EQ(uploadsOf("000000C8"), Strings{"7"});
    // Rolled back: the same connection counts another rule at once.
    const plugin::FirmwareUploadCount next =
        plugin::countFirmwareUpload(station_, plugin::findFirmwareRule(station_, "000000C9", ""));
    EXPECT_TRUE(next.counted) << next.reason;
    EXPECT_EQ(uploadsOf("000000C9"), (Strings{"13", "3"}));
}

TEST_P(FirmwareRuleCountTest, ARelativeFileIsTakenFromTheBaseFolder) {
    // Elsewhere the file is not there: refused, naming the path it was looked for at.
    const plugin::FirmwareRule elsewhere = plugin::findFirmwareRule(station_, "0000010B", "/no/such/folder");
    EXPECT_EQ(elsewhere.outcome, Outcome::Failed);
    EXPECT_TRUE(elsewhere.reason.starts_with("Firmware file '/no/such/folder/firmware.hex' refused")) << elsewhere.reason;

    const plugin::FirmwareRule found = plugin::findFirmwareRule(station_, "0000010B", dir_.file("sub/.."));
    EXPECT_EQ(found.outcome, Outcome::Found) << found.reason;
    EXPECT_EQ(found.firmwareFile, firmware_);
    // The count holds the rule to the name it has in the table, not to the resolved path.
    const plugin::FirmwareUploadCount counted = plugin::countFirmwareUpload(station_, found);
    EXPECT_TRUE(counted.counted) << counted.reason;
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
    std::vector<plugin::FirmwareUploadCount> counts(kStations);
    std::vector<std::thread> stations;
    for (int s = 0; s < kStations; ++s) {
        stations.emplace_back([&, s] {
            SQLConnection connection;
            const bool opened = openAt(connection) == 1;
            start.arrive_and_wait();
            // The lookup before the count, as the segment makes them.
            counts[s] = opened ? plugin::countFirmwareUpload(connection,
                                                             plugin::findFirmwareRule(connection, "00000100", ""))
                               : plugin::FirmwareUploadCount{false, connection.getErrorMessage(), 0};
        });
    }
    start.arrive_and_wait();
    std::this_thread::sleep_for(kHold);
    EXPECT_EQ(holder.commitTransaction(), 1) << holder.getErrorMessage();
    for (std::thread& station : stations) station.join();

    std::vector<long long> numbers;
    for (const plugin::FirmwareUploadCount& count : counts) {
        EXPECT_TRUE(count.counted) << count.reason;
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
