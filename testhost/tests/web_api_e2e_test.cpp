// The API of `tavrix-host serve` on one fixture of runs at two stations, on
// SQLite and PostgreSQL: the line now, the first-pass yield per day and
// hour with its Pareto causes, a sensor's runs (also one whose serial
// number and station hold quotes and angle brackets), one run, the runs
// behind a bar; wrong parameters (400 naming them), unknown serial numbers
// and runs (404); a session that cannot write; and, over HTTP, the page, the
// secret and the refusals of the server itself.
#include <gtest/gtest.h>

#include <httplib.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <thread>

#include "production_database.h"
#include "read_only_session.h"
#include "record_database.h"
#include "web_api.h"
#include "web_server.h"

namespace {

using recordtest::Engine;
using recordtest::FixtureRun;
using recordtest::RecordDatabase;
using recordtest::ScopedEnvironment;

// A station name made of markup characters; it is stored and read back as plain text.
const std::string kOdd = "<img src=x onerror=alert(1)>";
// A serial number holding a double quote, a single quote, an angle bracket and an ampersand.
const std::string kOddSerial = "Q\"7'<b>&1";
// The fixed "now" passed to every answer, so "today" is 2024-05-02 and results do not depend on
// the wall clock.
const char* const kNow = "2024-05-02T12:00:00.000Z";

// Each row gives record id, station, method, serial number, time, outcome, failed segment and
// warnings, as the tests read them back. On 2024-05-02, Station A sees S1 fail at 08 and pass at
// 09 and S2 pass at 10, while S3 passed the day before; b1 is the one failed run at the odd
// station.
const std::vector<FixtureRun> kRuns = {
    {"a0", "Station A", "Production test", "S3", "2024-05-01T10:00:00.000Z", "passed", nullptr},
    {"a1", "Station A", "Production test", "S1", "2024-05-02T08:00:00.000Z", "failed", "Firmware", {"Supply low"}},
    {"a2", "Station A", "Production test", "S1", "2024-05-02T09:00:00.000Z", "passed", nullptr},
    {"a3", "Station A", "Production test", "S2", "2024-05-02T10:00:00.000Z", "passed", nullptr},
    {"b1", kOdd.c_str(), "Final test", kOddSerial.c_str(), "2024-05-02T09:30:00.000Z", "failed", "Online",
     {"Cycle time \"off\" <b>", "Supply low"}},
};

long long msOf(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

// Bad JSON or a non-object body yields an empty object, so the field checks fail instead of
// crashing.
QJsonObject objectOf(const std::string& body) { return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object(); }
std::string str(const QJsonValue& value) { return value.toString().toStdString(); }

class WebApi : public ::testing::TestWithParam<Engine> {
protected:
    // Besides the runs, a1 gets two segments and one variable. Two station states are added:
    // Station A running S4 on Firmware at 11:59, and the odd station idle with no serial number or
    // segment.
    void SetUp() override {
        database_ = std::make_unique<RecordDatabase>(
            GetParam(), sqltest::sampleSchemaText() + recordtest::runRecordsSchemaText(), folder_.file("production.db"));
        RECORDTEST_REQUIRE(*database_);
        for (const FixtureRun& run : kRuns) recordtest::insertRun(*database_, run);
        // status_texts is stored as one newline-separated text and comes back from the API as an
        // array; seconds is stored as text and comes back as a number.
        database_->run("INSERT INTO run_segments (record_id, ordinal, section, class_name, post_test, outcome, failed, "
                       "seconds, status_texts) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       {std::string("a1"), 1LL, std::string("Online"), std::string("BringOnline"), 0LL,
                        std::string("next"), 0LL, std::string("1.5"), std::string("Power off\nPower on")});
        database_->run("INSERT INTO run_segments (record_id, ordinal, section, class_name, post_test, outcome, failed, "
                       "seconds, status_texts) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       {std::string("a1"), 2LL, std::string("Firmware"), std::string("Download"), 0LL,
                        std::string("next"), 1LL, std::string("12.25"), std::string("")});
        database_->run("INSERT INTO run_variables (record_id, name, is_text, value) VALUES (?, ?, ?, ?)",
                       {std::string("a1"), std::string("CycleTime"), 0LL, std::string("2000")});
        database_->run("INSERT INTO station_states (station, method_name, serial_number, segment, state, updated) "
                       "VALUES (?, ?, ?, ?, ?, ?)",
                       {std::string("Station A"), std::string("Production test"), std::string("S4"),
                        std::string("Firmware"), std::string("running"), std::string("2024-05-02T11:59:00.000Z")});
        database_->run("INSERT INTO station_states (station, method_name, serial_number, segment, state, updated) "
                       "VALUES (?, ?, NULL, NULL, ?, ?)",
                       {kOdd, std::string("Final test"), std::string("idle"), std::string("2024-05-02T09:31:00.000Z")});
    }

    // Opens a fresh connection on each call and answers as of kNow.
    host::ApiAnswer get(const std::string& path, const host::QueryParameters& parameters = {}) {
        auto connection = database_->connect();
        return host::answerApi(*connection, path, parameters, msOf(kNow));
    }

    // Declared first, so TZ=UTC is set before the database exists. Day and hour buckets of the Z
    // times then match the dates in the tests; for example, a1 at 08:00Z falls in 2024-05-02T08.
    ScopedEnvironment utc_{"TZ", "UTC"};
    testsupport::TempDir folder_;
    std::unique_ptr<RecordDatabase> database_;
};

// Today's figures for Station A: a1, a2 and a3 make 3 runs over 2 serial numbers. S1's first run
// failed and S2's passed, so 1/2 = 0.5. The odd station has b1 only, which failed, so its yield is
// 0 of 1.
TEST_P(WebApi, TheLineNowShowsEachStationsActivityVerdictRunsAndYieldToday) {
    const host::ApiAnswer answer = get("/api/stations");
    ASSERT_EQ(answer.status, 200) << answer.body;
    const QJsonArray stations = objectOf(answer.body)["stations"].toArray();
    ASSERT_EQ(stations.size(), 2);
    // Ordered by name: '<' sorts before 'S'.
    const QJsonObject odd = stations[0].toObject(), a = stations[1].toObject();
    EXPECT_EQ(str(odd["station"]), kOdd);
    EXPECT_EQ(str(odd["activity"]), "idle");
    EXPECT_EQ(str(odd["lastOutcome"]), "failed");
    EXPECT_EQ(odd["runsToday"].toInt(), 1);
    // The default of -1 makes a missing field fail the check instead of reading as 0.
    EXPECT_EQ(odd["firstPassYieldToday"].toDouble(-1), 0.0);
    EXPECT_EQ(str(a["station"]), "Station A");
    EXPECT_EQ(str(a["activity"]), "running");
    EXPECT_EQ(str(a["segment"]), "Firmware");
    EXPECT_EQ(str(a["serial"]), "S4");
    EXPECT_EQ(str(a["lastOutcome"]), "passed");
    // Yesterday's a0 is not today's.
    EXPECT_EQ(a["runsToday"].toInt(), 3);
    // S1 failed first, S2 passed first.
    EXPECT_EQ(a["serialNumbersToday"].toInt(), 2);
    EXPECT_EQ(a["firstPassedToday"].toInt(), 1);
    EXPECT_DOUBLE_EQ(a["firstPassYieldToday"].toDouble(), 0.5);
}

TEST_P(WebApi, TheYieldIsPerStationMethodAndDayOrHourWithThePareto) {
    // Day bars give firstPassed/serialNumbers per station and day. On 05-01, Station A has a0 (S3,
    // passed): 1/1. On 05-02, Station A has 1/2 and the odd station has b1: 0/1. The odd station
    // sorts first.
    const host::ApiAnswer days = get("/api/yield", {{"since", "2024-05-01"}, {"until", "2024-05-02"}});
    ASSERT_EQ(days.status, 200) << days.body;
    const QJsonObject body = objectOf(days.body);
    std::vector<std::string> bars;
    for (const QJsonValue& bar : body["bars"].toArray()) {
        const QJsonObject b = bar.toObject();
        bars.push_back(str(b["station"]) + "|" + str(b["period"]) + "|" + std::to_string(b["firstPassed"].toInt()) +
                       "/" + std::to_string(b["serialNumbers"].toInt()));
    }
    EXPECT_EQ(bars, (std::vector<std::string>{kOdd + "|2024-05-02|0/1", "Station A|2024-05-01|1/1",
                                              "Station A|2024-05-02|1/2"}));
    std::vector<std::string> segments, warnings;
    for (const QJsonValue& c : body["failedSegments"].toArray())
        segments.push_back(str(c.toObject()["cause"]) + "=" + std::to_string(c.toObject()["count"].toInt()));
    for (const QJsonValue& c : body["warnings"].toArray())
        warnings.push_back(str(c.toObject()["cause"]) + "=" + std::to_string(c.toObject()["count"].toInt()));
    // Pareto causes: a1 failed in Firmware and b1 in Online, one each; "Supply low" appears in
    // both a1 and b1, so it counts 2 and comes before the quoted warning with 1.
    EXPECT_EQ(segments, (std::vector<std::string>{"Firmware=1", "Online=1"}));
    EXPECT_EQ(warnings, (std::vector<std::string>{"Supply low=2", "Cycle time \"off\" <b>=1"}));

    // The station filter leaves out b1 at 09:30, which would otherwise bring an hour bar of its
    // own.
    const host::ApiAnswer hours =
        get("/api/yield", {{"since", "2024-05-02"}, {"until", "2024-05-02"}, {"period", "hour"}, {"station", "Station A"}});
    ASSERT_EQ(hours.status, 200) << hours.body;
    std::vector<std::string> periods;
    for (const QJsonValue& bar : objectOf(hours.body)["bars"].toArray()) periods.push_back(str(bar.toObject()["period"]));
    // S1's first run was at 08, S2's at 10; S1's pass at 09 is no first run.
    EXPECT_EQ(periods, (std::vector<std::string>{"2024-05-02T08", "2024-05-02T10"}));
}

// Each refusal is a 400 whose error contains the parameter and its value. For period=hour with
// since=2024-04-20, until defaults to 2024-05-02, which makes 13 days against the 7-day limit.
// Giving station twice is refused, and hour 24 is not an hour.
TEST_P(WebApi, WrongParametersAreRefusedByName) {
    const struct {
        const char* path;
        host::QueryParameters parameters;
        const char* why;
    } cases[] = {
        {"/api/yield", {{"since", "2024-13-01"}}, "since='2024-13-01' is not a date YYYY-MM-DD"},
        {"/api/yield", {{"until", "2 May"}}, "until='2 May' is not a date"},
        {"/api/yield", {{"since", "2024-05-03"}, {"until", "2024-05-02"}}, "since=2024-05-03 is after until=2024-05-02"},
        {"/api/yield", {{"since", "2022-01-01"}, {"until", "2024-05-02"}}, "is more than 366 days"},
        {"/api/yield", {{"period", "week"}}, "period='week' is neither day nor hour"},
        {"/api/yield", {{"since", "2024-04-20"}, {"period", "hour"}}, "period=hour covers at most 7 days, not 13"},
        {"/api/yield", {{"colour", "red"}}, "unknown parameter 'colour'"},
        {"/api/yield", {{"station", "A"}, {"station", "B"}}, "parameter station is given more than once"},
        {"/api/runs", {{"period", "day"}}, "unknown parameter 'period'"},
        {"/api/runs", {{"start", "2024-05-02T9"}}, "start='2024-05-02T9' is not a day YYYY-MM-DD or an hour"},
        {"/api/runs", {{"start", "2024-05-02T24"}}, "start='2024-05-02T24' is not a day"},
        {"/api/stations", {{"since", "2024-05-01"}}, "unknown parameter 'since'"},
        {"/api/units/", {}, "no serial number after the path"},
        {"/api/units/S1", {{"x", "1"}}, "unknown parameter 'x'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + std::string(" ") + c.why);
        const host::ApiAnswer answer = get(c.path, c.parameters);
        EXPECT_EQ(answer.status, 400);
        EXPECT_NE(str(objectOf(answer.body)["error"]).find(c.why), std::string::npos) << answer.body;
    }
    // A 300-character serial number is refused as longer than 255 before any lookup.
    const host::ApiAnswer longSerial = get("/api/units/" + std::string(300, '7'));
    EXPECT_EQ(longSerial.status, 400);
    EXPECT_NE(longSerial.body.find("longer than 255 characters"), std::string::npos) << longSerial.body;
}

// S1 has a2 at 09:00 and a1 at 08:00, so a2 comes first. Only a1 carries the segments, variable
// and warning added in SetUp.
TEST_P(WebApi, ASensorsRunsComeNewestFirstWithSegmentsVariablesAndWarnings) {
    const host::ApiAnswer answer = get("/api/units/S1");
    ASSERT_EQ(answer.status, 200) << answer.body;
    const QJsonArray runs = objectOf(answer.body)["runs"].toArray();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(str(runs[0].toObject()["id"]), "a2");
    const QJsonObject failed = runs[1].toObject();
    EXPECT_EQ(str(failed["failedSegment"]), "Firmware");
    EXPECT_EQ(failed["warnings"].toArray(), QJsonArray({"Supply low"}));
    const QJsonArray segments = failed["segments"].toArray();
    ASSERT_EQ(segments.size(), 2);
    EXPECT_EQ(segments[0].toObject()["statusTexts"].toArray(), QJsonArray({"Power off", "Power on"}));
    EXPECT_TRUE(segments[1].toObject()["failed"].toBool());
    EXPECT_DOUBLE_EQ(segments[1].toObject()["seconds"].toDouble(), 12.25);
    EXPECT_EQ(str(failed["variables"].toObject()["CycleTime"]), "2000");
}

TEST_P(WebApi, QuotesAndAngleBracketsComeBackAsTheyWereStored) {
    const host::ApiAnswer answer = get("/api/units/" + kOddSerial);
    ASSERT_EQ(answer.status, 200) << answer.body;
    // JSON carries the text, not markup: what the page puts in textContent.
    const QJsonObject run = objectOf(answer.body)["runs"].toArray()[0].toObject();
    EXPECT_EQ(str(run["serial"]), kOddSerial);
    EXPECT_EQ(str(run["station"]), kOdd);
    EXPECT_EQ(str(run["warnings"].toArray()[0]), "Cycle time \"off\" <b>");
    // A quote in the serial number reaches the database only bound.
    EXPECT_EQ(get("/api/units/" + kOddSerial.substr(0, 2) + "' OR '1'='1").status, 404);
}

// The error must begin with the reason (position 0), which is stricter than the substring check
// used for 400s.
TEST_P(WebApi, UnknownSerialNumbersRunsAndPathsAre404) {
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {"/api/units/NOPE-1", "no runs of serial number NOPE-1"},
        {"/api/runs/zz", "no run has the record id zz"},
        {"/api/line", "no API at /api/line"},
    };
    for (const auto& c : cases) {
        const host::ApiAnswer answer = get(c.path);
        EXPECT_EQ(answer.status, 404) << c.path;
        EXPECT_EQ(str(objectOf(answer.body)["error"]).find(c.why), 0u) << answer.body;
    }
    // A run is found by its record id, and its serial number comes back unchanged.
    const host::ApiAnswer run = get("/api/runs/b1");
    ASSERT_EQ(run.status, 200) << run.body;
    EXPECT_EQ(str(objectOf(run.body)["serial"]), kOddSerial);
}

// Without filters the runs in range come newest first: a3 10:00, b1 09:30, a2 09:00, a1 08:00,
// then a0 on 05-01. start=2024-05-02T09 keeps the hour from 09:00 to 10:00, which holds b1 and a2.
TEST_P(WebApi, TheRunsBehindABarFollowItsPeriodSegmentOrWarning) {
    const auto ids = [this](const host::QueryParameters& parameters) {
        const host::ApiAnswer answer = get("/api/runs", parameters);
        std::vector<std::string> found;
        for (const QJsonValue& run : objectOf(answer.body)["runs"].toArray()) found.push_back(str(run.toObject()["id"]));
        return found;
    };
    const host::QueryParameters days{{"since", "2024-05-01"}, {"until", "2024-05-02"}};
    // Copies the day range and adds one parameter, so each filter is tried alone within the same
    // range.
    auto with = [&days](const char* name, const std::string& value) {
        host::QueryParameters parameters = days;
        parameters.emplace(name, value);
        return parameters;
    };
    EXPECT_EQ(ids(days), (std::vector<std::string>{"a3", "b1", "a2", "a1", "a0"}));
    EXPECT_EQ(ids(with("start", "2024-05-02T09")), (std::vector<std::string>{"b1", "a2"}));
    EXPECT_EQ(ids(with("start", "2024-05-01")), (std::vector<std::string>{"a0"}));
    EXPECT_EQ(ids(with("failedSegment", "Firmware")), (std::vector<std::string>{"a1"}));
    EXPECT_EQ(ids(with("warning", "Supply low")), (std::vector<std::string>{"b1", "a1"}));
    EXPECT_EQ(ids(with("station", kOdd)), (std::vector<std::string>{"b1"}));
}

// The read-only session's DELETE reports 0 and leaves every warning in place: 3 rows, one from a1
// and two from b1.
TEST_P(WebApi, TheViewsSessionCannotWrite) {
    const host::ProductionDatabase database{database_->address().server, database_->address().database};
    SQLConnection connection;
    ASSERT_EQ(host::openReadOnly(connection, database), std::nullopt);
    long count = 0;
    EXPECT_EQ(connection.runUpdateCommand("DELETE FROM run_warnings", count), 0);
    EXPECT_EQ(database_->rows("SELECT count(*) AS n FROM run_warnings", {"n"}), recordtest::Rows{"3"});
}

INSTANTIATE_TEST_SUITE_P(Engines, WebApi, ::testing::Values(Engine::sqlite, Engine::postgres), recordtest::engineName);

// The server itself, over HTTP on a free port of this machine.
class WebServerHttp : public ::testing::Test {
protected:
    // Always uses SQLite, with the clock fixed at kNow. Binding port 0 lets the system pick a free
    // port, which the test then reads back. The server runs on its own thread until TearDown.
    void start(std::optional<std::string> secret) {
        database_ = std::make_unique<RecordDatabase>(
            Engine::sqlite, sqltest::sampleSchemaText() + recordtest::runRecordsSchemaText(), folder_.file("p.db"));
        for (const FixtureRun& run : kRuns) recordtest::insertRun(*database_, run);
        server_ = std::make_unique<host::WebServer>(
            host::ProductionDatabase{"", database_->address().database}, std::move(secret),
            [] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(msOf(kNow))); });
        auto bound = server_->bind({"127.0.0.1", 0});
        ASSERT_TRUE(std::holds_alternative<int>(bound)) << std::get<std::string>(bound);
        port_ = std::get<int>(bound);
        thread_ = std::thread([this] { server_->run(); });
    }
    // Stops the server before joining the thread that runs it, and only when start was reached.
    void TearDown() override {
        if (server_) server_->stop();
        if (thread_.joinable()) thread_.join();
    }
    // The 10 s read timeout makes a server that hangs fail the test instead of blocking it.
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port_);
        c.set_read_timeout(10, 0);
        return c;
    }

    testsupport::TempDir folder_;
    std::unique_ptr<RecordDatabase> database_;
    std::unique_ptr<host::WebServer> server_;
    int port_ = 0;
    std::thread thread_;
};

TEST_F(WebServerHttp, ServesThePageItsScriptAndTheApiAndRefusesTheRest) {
    start(std::nullopt);
    auto c = client();
    const auto page = c.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<script src=\"/app.js\""), std::string::npos);
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("script-src 'self'"), std::string::npos);
    const auto script = c.Get("/app.js");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->status, 200);
    EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
    // The percent-encoded path is kOddSerial, so the server must decode it before looking it up.
    const auto unit = c.Get("/api/units/Q%227'%3Cb%3E%261");
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->status, 200) << unit->body;
    EXPECT_EQ(str(objectOf(unit->body)["serial"]), kOddSerial);
    // Refusals from the server itself: 404 outside the API, a 400 passed on from the API, 414 for
    // a 9000-character path, and 405 for any method but GET.
    const struct {
        const char* method;
        std::string path;
        int status;
        const char* why;
    } refused[] = {
        {"GET", "/favicon.ico", 404, "nothing here at /favicon.ico"},
        {"GET", "/api/yield?since=yesterday", 400, "since='yesterday' is not a date"},
        {"GET", "/api/" + std::string(9000, 'x'), 414, "too long"},
        {"POST", "/api/stations", 405, "the view only reads: POST"},
        {"DELETE", "/api/runs/a1", 405, "the view only reads: DELETE"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(std::string(r.method) + " " + r.path.substr(0, 40));
        // Chooses the client call by method; POST sends a small text body.
        const auto answer = std::string(r.method) == "GET"    ? c.Get(r.path.c_str())
                            : std::string(r.method) == "POST" ? c.Post(r.path.c_str(), "x", "text/plain")
                                                              : c.Delete(r.path.c_str());
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, r.status);
        EXPECT_NE(answer->body.find(r.why), std::string::npos) << answer->body;
    }
    // Still answering after all that.
    const auto stations = c.Get("/api/stations");
    ASSERT_TRUE(stations);
    EXPECT_EQ(stations->status, 200);
}

// Without a credential the answer is 401 with a hint. A wrong token gets 403 and no cookie. The
// right token gets a 303 to / that sets an HttpOnly tavrix_token cookie, and afterwards the cookie
// or a Bearer header is accepted.
TEST_F(WebServerHttp, WithASecretOnlyItsBearersAreServed) {
    const std::string secret = "line-secret-0123456789";
    start(secret);
    auto c = client();
    const auto without = c.Get("/api/stations");
    ASSERT_TRUE(without);
    EXPECT_EQ(without->status, 401);
    EXPECT_NE(without->body.find("open /?token=SECRET once"), std::string::npos);
    // This token differs from the secret only in its last character.
    const auto wrong = c.Get("/?token=line-secret-0123456788");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 403);
    EXPECT_TRUE(wrong->get_header_value("Set-Cookie").empty());
    const auto given = c.Get(("/?token=" + secret).c_str());
    ASSERT_TRUE(given);
    EXPECT_EQ(given->status, 303);
    EXPECT_EQ(given->get_header_value("Location"), "/");
    const std::string cookie = given->get_header_value("Set-Cookie");
    EXPECT_EQ(cookie.find("tavrix_token=" + secret + ";"), 0u) << cookie;
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    const auto withCookie = c.Get("/api/stations", {{"Cookie", "tavrix_token=" + secret}});
    ASSERT_TRUE(withCookie);
    EXPECT_EQ(withCookie->status, 200);
    const auto withBearer = c.Get("/api/stations", {{"Authorization", "Bearer " + secret}});
    ASSERT_TRUE(withBearer);
    EXPECT_EQ(withBearer->status, 200);
    // A wrong cookie counts as no credential: 401, not 403.
    const auto wrongCookie = c.Get("/", {{"Cookie", "tavrix_token=guess"}});
    ASSERT_TRUE(wrongCookie);
    EXPECT_EQ(wrongCookie->status, 401);
}

}  // namespace
