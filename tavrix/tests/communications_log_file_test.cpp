// --log FILE: checked before the sensor is touched, and never the file the
// command itself reads or writes.
#include "communications_log_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/testing/temp_dir.h"

namespace {

using testsupport::TempDir;

// Builds Options with only the command, its file, the log path and the demonstration file set, so
// each case differs only in what logFileProblem compares.
tavrix::Options optionsFor(tavrix::Command command, const std::string& file, const std::string& log,
                           const std::string& demo = {}) {
    tavrix::Options options;
    options.command = command;
    options.file = file;
    options.logFile = log;
    options.demoFile = demo;
    return options;
}

TEST(CommunicationsLogFile, APathThatTheCommandUsesOrThatCannotTakeAFileIsRefused) {
    TempDir dir;
    const std::string backup = dir.write("sensor.bak", "~~~TAVRIXANALOG_BACKUP_FILE~~~\r\n");
    // A hard link gives the backup's file a second name, so refusing it needs a same-file check
    // rather than a comparison of path text.
    std::filesystem::create_hard_link(backup, dir.file("hard.bak"));
    // The link is relative and dangles because future.bak does not exist yet, so the check has to
    // follow the link's text rather than an existing file.
    std::filesystem::create_symlink("future.bak", dir.file("link-to-future.bak"));
    std::filesystem::create_directory(dir.file("sub"));
    const std::string demo = dir.write("demo.txt", "1A:000003E8\r\n");
    using tavrix::Command;
    // The expected messages are built from these pieces: the --log path, which file it collides
    // with and that path, then the closing clause.
    const std::string sameAs = " is the same file as ";
    const std::string nothingSent = ", which the log would replace; nothing was sent";
    const struct {
        const char* name;
        tavrix::Options options;
        std::optional<std::string> problem;
    } cases[] = {
        {"another file", optionsFor(Command::Backup, backup, dir.file("log.txt")), std::nullopt},
        {"no command file", optionsFor(Command::Read, "", dir.file("log.txt")), std::nullopt},
        {"the backup file to make, not there yet",
         optionsFor(Command::Backup, dir.file("future.bak"), dir.file("sub/../future.bak")),
         "--log " + dir.file("sub/../future.bak") + sameAs + "the backup file " + dir.file("future.bak") + nothingSent},
        {"a link to the backup file to make",
         optionsFor(Command::Backup, dir.file("future.bak"), dir.file("link-to-future.bak")),
         "--log " + dir.file("link-to-future.bak") + sameAs + "the backup file " + dir.file("future.bak") + nothingSent},
        {"the file to restore", optionsFor(Command::Restore, backup, backup),
         "--log " + backup + sameAs + "the backup file " + backup + nothingSent},
        {"a hard link to the file to restore", optionsFor(Command::Restore, backup, dir.file("hard.bak")),
         "--log " + dir.file("hard.bak") + sameAs + "the backup file " + backup + nothingSent},
        {"the firmware file", optionsFor(Command::Firmware, backup, backup),
         "--log " + backup + sameAs + "the firmware file " + backup + nothingSent},
        {"the demonstration file", optionsFor(Command::Read, "", demo, demo),
         "--log " + demo + sameAs + "the demonstration file " + demo + nothingSent},
        {"a missing folder", optionsFor(Command::Info, "", "/missing/dir/log"),
         "cannot write the communications log to /missing/dir/log: No such file or directory (folder /missing/dir); "
         "nothing was sent"},
        {"a folder", optionsFor(Command::Info, "", dir.file("sub")),
         "cannot write the communications log to " + dir.file("sub") + ": it is a folder; nothing was sent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case's expected problem is compared whole, with std::nullopt meaning the log path
        // is accepted; "sub/../future.bak" must match future.bak although neither file exists.
        EXPECT_EQ(tavrix::logFileProblem(c.options), c.problem);
    }
    // The checks only look: the backup that the cases name as not there yet must still not exist
    // after all of them ran.
    EXPECT_FALSE(std::filesystem::exists(dir.file("future.bak")));
}

TEST(CommunicationsLogFile, IsReplacedWholeKeepingTheFilesMode) {
    TempDir dir;
    // The old content is longer than the lines saved below, so a write that did not truncate would
    // leave its tail behind.
    const std::string log = dir.write("log.txt", "an older and longer log of another run\n");
    ::chmod(log.c_str(), 0640);
    // An empty string means the save succeeded; each line is written followed by "\n".
    EXPECT_EQ(tavrix::saveCommunicationsLog(log, {"TX: [Get][E5][TERM]", "RX: [OK][TERM]"}), "");
    EXPECT_EQ(TempDir::read(log), "TX: [Get][E5][TERM]\nRX: [OK][TERM]\n");
    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    // Masking with 07777 keeps only the permission bits, so this shows the replacement kept the
    // 0640 set before instead of taking a default mode.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // A save into a folder that does not exist returns the system's reason as text.
    EXPECT_EQ(tavrix::saveCommunicationsLog(dir.file("gone/log.txt"), {"x"}), "No such file or directory");
}

}  // namespace
