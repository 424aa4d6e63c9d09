// Fuzz target: the demonstration file. The input is a field to write, a
// value, a second field and the file's text. On any text a value written is
// read back, and a write leaves the other field's value as it was.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sensorlink/demo_file.h"

namespace {

void require(bool holds) {
    if (!holds) __builtin_trap();
}

// One scratch folder for the run, removed at its end: in memory where the
// machine has /dev/shm, since every write of the file is synchronised.
const std::string& scratchFolder() {
    static const std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        const std::string parent = base && *base ? base : ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = parent + "/demo-file-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    return folder;
}

void removeScratch() {
    for (const char* name : {"/demo.dat", "/demo.dat.new"}) ::unlink((scratchFolder() + name).c_str());
    ::rmdir(scratchFolder().c_str());
}

std::string writeText(const uint8_t* data, std::size_t size) {
    const std::string path = scratchFolder() + "/demo.dat";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    require(fd >= 0);
    require(size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size));
    ::close(fd);
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scratchFolder();
    std::atexit(removeScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    const uint8_t field = data[0];
    const auto value = static_cast<int32_t>(static_cast<uint32_t>(data[1]) << 24 | static_cast<uint32_t>(data[2]) << 16 |
                                            static_cast<uint32_t>(data[3]) << 8 | data[4]);
    const uint8_t other = data[5];
    sensorlink::DemoFile file;
    require(file.open(writeText(data + 6, size - 6)) == 0);

    // The other field as the file holds it; a field without a line gets one
    // of FFFFFFFF, and the read leaves the value as it was.
    int32_t otherBefore = 0;
    bool found = false;
    std::string line;
    require(file.read(other, otherBefore, found, line));
    if (!found) {
        require(line == sensorlink::demoLine(other, -1));
        otherBefore = -1;
    }

    require(file.write(field, value, line));
    require(line == sensorlink::demoLine(field, value));

    int32_t readBack = ~value;
    require(file.read(field, readBack, found, line));
    require(found && readBack == value && line == sensorlink::demoLine(field, value));

    if (other != field) {
        int32_t otherAfter = ~otherBefore;
        require(file.read(other, otherAfter, found, line));
        require(found && otherAfter == otherBefore);
    }
    return 0;
}
