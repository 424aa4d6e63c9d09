// The shipped production method run by the real tavrix-host as a user runs
// it: a database made by `tavrix-host db init` from the sample, the
// simulated sensor serving beside the method, the backups folder beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "host_e2e_support.h"

namespace {

using namespace hoste2e;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

class ProductionMethod : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(TAVRIX_PRODUCTION_METHOD, folder.file("production-test.method"));
        fs::create_directory(folder.file("backups"));
        registry = folder.write("registry.ini", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\nSQLServer=\n"
                                                "SQLDatabase=" + folder.file("production.db") + "\n");
    }
    // The database from the sample, with `extraRows` (SQL) added.
    void initDatabase(const std::string& extraRows = "") {
        folder.write("schema.sql", testsupport::TempDir::read(TAVRIX_SAMPLE_SCHEMA) + extraRows);
        const e2e::RunResult init =
            tavrixHost({"db", "init", folder.file("production.db"), "--schema", folder.file("schema.sql")});
        ASSERT_EQ(init.exitCode, 0) << describe(init);
    }
    e2e::RunResult run() {
        return tavrixHost({"run", folder.file("production-test.method"), "--report", folder.file("report.json")},
                          {{"VELMOR_REGISTRY", registry}});
    }
    QJsonObject specimen() const { return folder.report()["specimens"].toArray()[0].toObject(); }
    // The status texts of the segment in `section`.
    Strings texts(const std::string& section) const {
        Strings out;
        for (const auto& segment : specimen()["segments"].toArray())
            if (segment.toObject()["section"].toString().toStdString() == section)
                for (const auto& text : segment.toObject()["statusTexts"].toArray())
                    out.push_back(text.toString().toStdString());
        return out;
    }

    MethodFolder folder;
    std::string registry;
};

Strings lines(const std::string& text) {
    Strings out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.ends_with('\r')) line.pop_back();  // the file's lines end in CR LF
        out.push_back(line);
    }
    return out;
}

// Every segment of the example, each going on to the next.
const Strings kAllNext{"Online:next",       "Firmware:next",       "OnlineAgain:next",
                       "WriteCycleTime:next", "WriteGlobalConfiguration:next", "WriteOutputConfiguration:next",
                       "WriteScaling:next", "ReadSerialNumber:next", "Backup:next"};

TEST_F(ProductionMethod, WritesTheComputedWordsAndSavesTheSettingsNamedAfterTheSerialNumber) {
    ASSERT_NO_FATAL_FAILURE(initDatabase());
    folder.startSensor();
    const e2e::RunResult r = run();
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_TRUE(folder.report()["passed"].toBool());
    EXPECT_EQ(outcomes(folder.report()), kAllNext);

    // Length 3000 mm lies in the sample's ANALOG rows 2500-5000: cycle time
    // 8000, VWindow 5, charge pump setting 1 (0x80); "V12" makes both
    // outputs' hardware 3 (0x33) and output 2 the position of magnet 2;
    // the scaling is 2^32 / 3000000 = 1431.66.
    const struct {
        const char* section;
        const char* variable;
        double value;
        std::string field, hex;
    } words[] = {
        {"WriteCycleTime", "CycleTime", 8000, "1C", "00001F40"},
        {"WriteGlobalConfiguration", "GlobalConfiguration", 0x338005, "1D", "00338005"},
        {"WriteOutputConfiguration", "OutputConfiguration", 0x020102, "16", "00020102"},
        {"WriteScaling", "Scaling", 1432, "03", "00000598"},
    };
    const QJsonObject variables = specimen()["variables"].toObject();
    for (const auto& w : words) {
        SCOPED_TRACE(w.section);
        EXPECT_EQ(variables[w.variable].toDouble(), w.value);
        EXPECT_EQ(texts(w.section), (Strings{"Gathering data...", "Writing field $" + w.field + " = $" + w.hex,
                                            "Reading field $" + w.field, "Verifying data"}));
    }
    // The sensor's firmware (000000CB) has no enabled rule: the check, and no download.
    EXPECT_EQ(texts("Firmware"), (Strings{"Firmware version read: 000000CB", "Checking firmware revision in database",
                                          "No rule for firmware 000000CB: the sensor keeps its firmware"}));
    EXPECT_FALSE(contains(r.err, "Downloading firmware")) << r.err;

    // The simulated sensor's serial number is 123456; the file holds the
    // words as the sensor kept them.
    EXPECT_EQ(variables["SerialNumber"].toString(), "123456");
    const Strings saved = lines(testsupport::TempDir::read(folder.file("backups/123456.DAT")));
    ASSERT_EQ(saved.size(), 28u) << "the header and 27 fields";
    EXPECT_EQ(saved[0], "~~~TAVRIXANALOG_BACKUP_FILE~~~");
    for (const auto& w : words)
        EXPECT_NE(std::find(saved.begin(), saved.end(), w.field + ":" + w.hex), saved.end()) << w.field;
}

TEST_F(ProductionMethod, ASensorThatReceivesFirmwareIsReleasedAgainAndPasses) {
    // An enabled rule for the simulated sensor's version: the download
    // happens, and the sensor restarts write-protected after its bootloader.
    const std::string firmware = folder.write("firmware.hex", "00 03 AA BB CC\n00 01 DD\n");
    ASSERT_NO_FATAL_FAILURE(initDatabase(
        "INSERT INTO \"Tavrix Firmware Rules\" (\"Firmware Filename\", Uploads, Enabled, \"Current SW Rev\") "
        "VALUES ('" + firmware + "', '0', 1, '" + kSimulatedSensorVersion + "');\n"));
    folder.startSensor({"--image-out", folder.file("image.bin"), "--bootloader-quiet", "1000"});

    const e2e::RunResult r = run();

    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(outcomes(folder.report()), kAllNext);
    EXPECT_TRUE(warnings(folder.report()).empty());
    EXPECT_TRUE(contains(r.err, "Downloading firmware")) << r.err;
    EXPECT_EQ(specimen()["variables"].toObject()["CycleTime"].toDouble(), 8000);
    EXPECT_TRUE(fs::exists(folder.file("backups/123456.DAT")));
    folder.stopSensor();
    EXPECT_EQ(testsupport::TempDir::read(folder.file("image.bin")),
              (std::string{'\x00', '\x03', '\xAA', '\xBB', '\xCC', '\x00', '\x01', '\xDD'}));
}

}  // namespace
