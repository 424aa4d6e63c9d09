// The station's state as a run publishes it, on SQLite and PostgreSQL: each
// state replaces the station's row (another station's stays), idle clears
// the segment, and a database that is away or lacks the table is given up
// without a wait on the caller's side.
#include <gtest/gtest.h>

#include "record_database.h"
#include "station_state_publisher.h"

namespace {

using recordtest::Engine;
using recordtest::RecordDatabase;

class StationStatePublishing : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        database_ = std::make_unique<RecordDatabase>(
            GetParam(), sqltest::sampleSchemaText() + recordtest::runRecordsSchemaText(), folder_.file("production.db"));
        RECORDTEST_REQUIRE(*database_);
    }
    // The server and database names of the test database, in the form the publisher takes.
    host::ProductionDatabase production() const {
        return {database_->address().server, database_->address().database};
    }
    // Each row comes back as one text with the columns joined by "|" and ordered by station; the
    // expected rows show a null column as <null>.
    recordtest::Rows states() const {
        return database_->rows("SELECT station, method_name, serial_number, segment, state FROM station_states ORDER BY station",
                               {"station", "method_name", "serial_number", "segment", "state"});
    }

    testsupport::TempDir folder_;
    std::unique_ptr<RecordDatabase> database_;
};

// Station B's row is written first and must outlive every write made for station A.
TEST_P(StationStatePublishing, EachStateReplacesTheStationsRow) {
    host::StationStatePublisher other(production(), "Station B", "Final test");
    other.running(std::nullopt, "Online");
    // flush writes the queued state now. Without it, states wait, and the destructor writes
    // whatever is still queued.
    other.flush();
    {
        host::StationStatePublisher publisher(production(), "Station A", "Production test");
        publisher.running("S1", "Online");
        publisher.flush();
        EXPECT_EQ(states(), (recordtest::Rows{"Station A|Production test|S1|Online|running",
                                              "Station B|Final test|<null>|Online|running"}));
        // Two states are queued before the destructor runs. The row must show only the last one,
        // idle, which clears the segment to null and keeps the serial.
        publisher.running("S1", "Firmware");
        publisher.idle("S1");
        // The destructor writes what is left.
    }
    EXPECT_EQ(states(), (recordtest::Rows{"Station A|Production test|S1|<null>|idle",
                                          "Station B|Final test|<null>|Online|running"}));
    const auto updated = database_->rows("SELECT updated FROM station_states WHERE station = 'Station A'", {"updated"});
    ASSERT_EQ(updated.size(), 1u);
    // The updated time is stored as a 24-character UTC text ending in Z, as in
    // 2024-05-02T12:00:00.000Z.
    EXPECT_TRUE(updated[0].size() == 24 && updated[0].back() == 'Z') << updated[0];
}

// Without the table the first flush fails and failure() names the station. The later idle and
// flush must return without another attempt.
TEST_P(StationStatePublishing, ADatabaseWithoutTheTableIsGivenUpQuietly) {
    database_->run("DROP TABLE station_states");
    host::StationStatePublisher publisher(production(), "Station A", "Production test");
    publisher.running("S1", "Online");
    publisher.flush();
    EXPECT_NE(publisher.failure().find("cannot publish the state of station Station A"), std::string::npos);
    // Later states are not tried again.
    publisher.idle("S1");
    publisher.flush();
}

INSTANTIATE_TEST_SUITE_P(Engines, StationStatePublishing, ::testing::Values(Engine::sqlite, Engine::postgres),
                         recordtest::engineName);

// A SQLite file that is not there is reported through failure(). Empty names mean no database, so
// nothing is written and failure() stays empty.
TEST(StationStatePublisher, AMissingDatabaseFileIsGivenUpAndNoneNamedIsNoWork) {
    testsupport::TempDir folder;
    host::StationStatePublisher missing({"", folder.file("gone.db")}, "Station A", "Production test");
    missing.running("S1", "Online");
    missing.flush();
    EXPECT_NE(missing.failure().find("cannot open the SQLite file"), std::string::npos) << missing.failure();

    host::StationStatePublisher none({"", ""}, "Station A", "Production test");
    none.running("S1", "Online");
    none.flush();
    EXPECT_EQ(none.failure(), "");
}

}  // namespace
