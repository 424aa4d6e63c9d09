#pragma once
// A symbolic link that a program puts up while it runs and takes down when it
// ends. The name is claimed first, through the lock file "<path>.lock" held
// for the program's life: while another live program holds it, nothing at
// the name is touched. An existing symbolic link of that name (one left by a
// program that is gone) is replaced, any other file is left alone.
#include <memory>
#include <string>

#include "platform/shared_file.h"

namespace simulator {

class ReplacingSymlink {
public:
    ReplacingSymlink() = default;
    ReplacingSymlink(const ReplacingSymlink&) = delete;
    ReplacingSymlink& operator=(const ReplacingSymlink&) = delete;
    ~ReplacingSymlink();  // remove()

    // Claims `path`: takes its lock and checks that whatever is there is a
    // symbolic link or nothing. Returns an empty text, or what went wrong
    // (another running program holds it, the lock file cannot be made, a
    // file of another kind is there); then nothing was changed.
    std::string claim(const std::string& path);
    // Makes the claimed path a symbolic link to `target`. Returns an empty
    // text, or what went wrong.
    std::string create(const std::string& target);
    // Removes the link if it still points where it was made to point, and
    // gives up the claim.
    void remove();

private:
    std::string path_;
    std::string target_;
    std::unique_ptr<platform::FileLock> lock_;
};

}  // namespace simulator
