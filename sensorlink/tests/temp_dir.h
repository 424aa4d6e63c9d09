/*
 * Creates a uniquely named folder under the system temp path when constructed and deletes it
 * recursively when destroyed. file() builds paths inside it, write() stores bytes there, and
 * read() returns a file's whole content.
 */
#pragma once
// A temporary folder for one test, removed with everything in it.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrix-test-XXXXXX").string();
        // mkdtemp fills in the trailing XXXXXX in place, so the pattern needs a writable buffer.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string write(const std::string& name, const std::string& content) const {
        std::ofstream(file(name), std::ios::binary) << content;
        return file(name);
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::filesystem::path path_;
};
