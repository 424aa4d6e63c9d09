/*
 * Creates a uniquely named file under /tmp holding the given text and sets the registry
 * environment variable to it, keeping the variable's earlier value if it had one. The destructor
 * puts that value back, or unsets the variable, and then deletes the file. Instances should
 * therefore nest like scopes.
 */
#pragma once
// Points the machine registry at a temporary file for the life of the object.
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform::testing {

class TempRegistry {
public:
    explicit TempRegistry(const std::string& text) {
        char name[] = "/tmp/platform-registry-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) throw std::runtime_error("cannot create a temporary registry file");
        ::close(fd);
        path_ = name;
        std::ofstream(path_) << text;
        if (const char* old = std::getenv("VELMOR_REGISTRY")) previous_ = old;
        ::setenv("VELMOR_REGISTRY", path_.c_str(), 1);
    }
    ~TempRegistry() {
        if (previous_)
            ::setenv("VELMOR_REGISTRY", previous_->c_str(), 1);
        else
            ::unsetenv("VELMOR_REGISTRY");
        ::unlink(path_.c_str());
    }
    TempRegistry(const TempRegistry&) = delete;
    TempRegistry& operator=(const TempRegistry&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    // Empty when the variable was unset before construction.
    std::optional<std::string> previous_;
};

}  // namespace platform::testing
