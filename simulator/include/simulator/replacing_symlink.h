#pragma once
// A symbolic link that a program puts up while it runs and takes down when it
// ends: an existing symbolic link of that name is replaced, any other file is
// left alone.
#include <string>

namespace simulator {

class ReplacingSymlink {
public:
    ReplacingSymlink() = default;
    ReplacingSymlink(const ReplacingSymlink&) = delete;
    ReplacingSymlink& operator=(const ReplacingSymlink&) = delete;
    ~ReplacingSymlink();  // remove()

    // Makes `path` a symbolic link to `target`. Returns an empty text, or
    // what went wrong.
    std::string create(const std::string& path, const std::string& target);
    // Removes the link if it still points where it was made to point.
    void remove();

private:
    std::string path_;
    std::string target_;
};

}  // namespace simulator
