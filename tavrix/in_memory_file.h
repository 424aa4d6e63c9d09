#pragma once
// A copy of a text in memory with a path of its own (an anonymous memory
// file, /proc/self/fd/N), for a part of the driver that reads its input by
// path: it reads the copy the tool made when it read the user's file once,
// never the user's file again.
#include <string>

namespace tavrix {

class InMemoryFile {
public:
    // Throws std::system_error when the copy cannot be made.
    InMemoryFile(const std::string& name, const std::string& text);
    ~InMemoryFile();
    InMemoryFile(const InMemoryFile&) = delete;
    InMemoryFile& operator=(const InMemoryFile&) = delete;

    // Opened anew by whoever reads it, from its start.
    std::string path() const;

private:
    int fd_ = -1;
};

}  // namespace tavrix
