// The rules of `tavrix-host serve` that need no server: the command line
// (the default address, the secret that any address but loopback needs),
// the secret's file and cookie, and what a station is doing now.
#include <gtest/gtest.h>

#include <QDateTime>

#include "access_token.h"
#include "host_command_line.h"
#include "line_now.h"
#include "platform/testing/temp_dir.h"

namespace {

using host::HostError;
using host::ServeCommand;

// One command-line case. A null listen means the parse must fail, with refusal as a part of its
// message.
struct ServeCase {
    std::vector<std::string> args;  // after "serve"
    const char* listen;             // the address taken, or null when refused
    bool loopback;
    const char* refusal;            // a part of the message when refused
};

TEST(ServeCommandLine, ReadsTheAddressAndRefusesOtherAddressesWithoutASecret) {
    const std::vector<ServeCase> cases = {
        {{}, "127.0.0.1:8080", true, nullptr},
        {{"--listen", "127.0.0.1:9000"}, "127.0.0.1:9000", true, nullptr},
        {{"--listen", "127.4.5.6:0"}, "127.4.5.6:0", true, nullptr},
        {{"--listen", "localhost:8081"}, "localhost:8081", true, nullptr},
        {{"--listen", "[::1]:8080"}, "[::1]:8080", true, nullptr},
        {{"--listen", "0.0.0.0:8080", "--token-file", "secret"}, "0.0.0.0:8080", false, nullptr},
        {{"--token-file", "secret", "--listen", "[::]:80"}, "[::]:80", false, nullptr},
        {{"--listen", "0.0.0.0:8080"}, nullptr, false, "listening on 0.0.0.0:8080 lets other machines in: give --token-file"},
        {{"--listen", "192.168.1.5:80"}, nullptr, false, "give --token-file FILE"},
        {{"--listen", "[::]:80"}, nullptr, false, "listening on [::]:80"},
        {{"--listen", "127.0.0.1"}, nullptr, false, "'127.0.0.1' is not ADDRESS:PORT"},
        {{"--listen", "127.0.0.1:65536"}, nullptr, false, "port '65536' is not a number from 0 to 65535"},
        {{"--listen", "127.0.0.1:"}, nullptr, false, "port '' is not a number"},
        {{"--listen", "127.0.0.1:80x"}, nullptr, false, "port '80x'"},
        {{"--listen", "127.0.0.1:-1"}, nullptr, false, "port '-1'"},
        {{"--listen", "::1:8080"}, nullptr, false, "'::1' is not an IPv4 address"},
        {{"--listen", "[zz]:80"}, nullptr, false, "'zz' in brackets is not an IPv6 address"},
        {{"--listen", "line.example:80"}, nullptr, false, "'line.example' is not an IPv4 address"},
        {{"--listen"}, nullptr, false, "--listen needs a value"},
        {{"--token-file", ""}, nullptr, false, "--token-file needs a file name"},
        {{"--port", "80"}, nullptr, false, "unknown option '--port'"},
        {{"now"}, nullptr, false, "serve takes no argument 'now'"},
    };
    for (const ServeCase& c : cases) {
        std::vector<std::string> args{"serve"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string trace;
        // Joins the arguments into one text for the trace, so a failure names its case.
        for (const std::string& arg : args) trace += arg + " ";
        SCOPED_TRACE(trace);
        const auto parsed = host::parseHostArguments(args);
        if (c.listen == nullptr) {
            ASSERT_TRUE(std::holds_alternative<HostError>(parsed));
            // Every refusal, whatever its cause, carries kExitBadMethod.
            EXPECT_EQ(std::get<HostError>(parsed).exitStatus, host::kExitBadMethod);
            EXPECT_NE(std::get<HostError>(parsed).message.find(c.refusal), std::string::npos)
                << std::get<HostError>(parsed).message;
            continue;
        }
        // The streamed message is only evaluated when the assertion fails, that is when parsed
        // holds a HostError, so std::get does not throw.
        ASSERT_TRUE(std::holds_alternative<host::HostCommand>(parsed)) << std::get<HostError>(parsed).message;
        // get_if yields null when the parsed command is some other command than serve.
        const auto* serve = std::get_if<ServeCommand>(&std::get<host::HostCommand>(parsed));
        ASSERT_NE(serve, nullptr);
        // The address text is kept as given: "localhost:8081" is not resolved to a number.
        EXPECT_EQ(serve->listen.text(), c.listen);
        EXPECT_EQ(serve->listen.loopback(), c.loopback);
    }
}

TEST(ServeCommandLine, IsInTheUsageAndTheHelp) {
    EXPECT_NE(std::string(host::hostUsage()).find("tavrix-host serve [--listen ADDRESS:PORT] [--token-file FILE]"),
              std::string::npos);
    // The match includes the line break and indent before the default address, so the help text's
    // layout is pinned too.
    EXPECT_NE(host::hostHelp().find("default\n                            127.0.0.1:8080"), std::string::npos);
}

// Leading spaces and the trailing newline are trimmed, so "  0123456789abcdefXYZ\n" gives a
// 19-character secret. A secret must have at least 16 visible ASCII characters with no inner
// space, and none of ; , " or \. Every refusal names the file's path.
TEST(AccessToken, ReadsTheSecretOfTheFileAndRefusesAWeakOne) {
    testsupport::TempDir folder;
    const auto read = [](const std::string& path) { return host::readTokenFile(path); };
    const auto good = read(folder.write("good", "  0123456789abcdefXYZ\n"));
    // Index 0 of the result holds the secret and index 1 the error text.
    ASSERT_EQ(good.index(), 0u) << std::get<1>(good);
    EXPECT_EQ(std::get<0>(good), "0123456789abcdefXYZ");
    const struct {
        std::string path;
        const char* refusal;
    } refused[] = {
        {folder.write("short", "abc123\n"), "has 6 characters; it needs at least 16"},
        {folder.write("empty", "\n\n"), "has 0 characters"},
        {folder.write("spaced", "0123456789 abcdefgh"), "only visible ASCII characters"},
        {folder.write("cookie", "0123456789abcdef;x=1"), "without ; , \" and \\"},
        {folder.file("missing"), "cannot read"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        const auto result = read(c.path);
        ASSERT_EQ(result.index(), 1u);
        EXPECT_NE(std::get<1>(result).find(c.refusal), std::string::npos) << std::get<1>(result);
        EXPECT_NE(std::get<1>(result).find(c.path), std::string::npos) << std::get<1>(result);
    }
}

// A prefix, a case change, one extra character or a changed first character all fail. An empty
// secret matches nothing, not even an empty given value.
TEST(AccessToken, MatchesOnlyTheWholeSecret) {
    const std::string secret = "0123456789abcdef";
    EXPECT_TRUE(host::tokenMatches(secret, secret));
    for (const std::string given : {"", "0123456789abcde", "0123456789abcdeF", "0123456789abcdef0", "x123456789abcdef"})
        EXPECT_FALSE(host::tokenMatches(given, secret)) << given;
    EXPECT_FALSE(host::tokenMatches("", ""));
}

// The cookie name must match whole: "xtavrix_token" and "tavrix_tokens" are not taken. A space
// after ";" is optional, and an empty header gives no token.
TEST(AccessToken, FindsTheCookieAmongOthers) {
    const struct {
        const char* header;
        std::optional<std::string> token;
    } cases[] = {
        {"tavrix_token=abc", "abc"},
        {"theme=dark; tavrix_token=abc; lang=en", "abc"},
        {"theme=dark;tavrix_token=abc", "abc"},
        {"xtavrix_token=abc", std::nullopt},
        {"tavrix_tokens=abc", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(host::tokenOfCookieHeader(c.header), c.token) << c.header;
}

// Parses an ISO time with milliseconds into milliseconds since the epoch, for the fixed "now" of
// the test.
long long msOf(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

// A running state goes stale. Updated 9 min 59.999 s before now it is still running; 11 minutes
// before, it is unseen with 11 minutes. An idle state stays idle however old it is. An unparsable
// time is unseen with 0 minutes. Without a state, the last ended run gives since and the minutes
// (25 here); with neither, since is empty.
TEST(StationNow, TellsRunningIdleAndUnseenApart) {
    const long long now = msOf("2024-05-02T12:00:00.000Z");
    // Only a running state carries a segment ("Online"), so the idle case checks that no segment
    // is needed.
    const auto state = [](const char* kind, const char* updated) {
        return host::StationState{"A", "Production test", "S7", std::string(kind) == "running" ? std::optional<std::string>("Online") : std::nullopt,
                                  kind, updated};
    };
    const struct {
        const char* name;
        std::optional<host::StationState> state;
        std::optional<std::string> lastEnded;
        const char* activity;
        const char* since;
        long minutes;
    } cases[] = {
        {"running a minute ago", state("running", "2024-05-02T11:59:00.000Z"), std::nullopt, "running", "2024-05-02T11:59:00.000Z", 0},
        {"running just under the bound", state("running", "2024-05-02T11:50:00.001Z"), std::nullopt, "running", "2024-05-02T11:50:00.001Z", 0},
        {"running, silent past the bound", state("running", "2024-05-02T11:49:00.000Z"), std::nullopt, "unseen", "2024-05-02T11:49:00.000Z", 11},
        {"idle for hours stays idle", state("idle", "2024-05-02T07:00:00.000Z"), "2024-05-02T06:59:00.000Z", "idle", "2024-05-02T07:00:00.000Z", 0},
        {"a running time not ISO", state("running", "yesterday"), std::nullopt, "unseen", "yesterday", 0},
        {"no state, last run 25 min ago", std::nullopt, "2024-05-02T11:35:00.000Z", "unseen", "2024-05-02T11:35:00.000Z", 25},
        {"no state, no run", std::nullopt, std::nullopt, "unseen", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const host::StationNow found = host::stationNow(c.state, c.lastEnded, now);
        EXPECT_STREQ(host::activityText(found.activity), c.activity);
        EXPECT_EQ(found.since, c.since);
        EXPECT_EQ(found.minutesUnseen, c.minutes);
        // Segment and serial are checked only for running results, the only ones that carry them
        // through.
        if (found.activity == host::StationActivity::running) {
            EXPECT_EQ(found.segment, std::optional<std::string>("Online"));
            EXPECT_EQ(found.serialNumber, std::optional<std::string>("S7"));
        }
    }
}

}  // namespace
