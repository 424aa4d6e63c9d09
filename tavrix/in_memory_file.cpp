/*
 * Makes an anonymous memory file holding the text and gives it a path under /proc/self/fd that
 * stays valid until the object is destroyed, which closes the descriptor.
 */
#include "in_memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tavrix {

InMemoryFile::InMemoryFile(const std::string& name, const std::string& text) {
    fd_ = ::memfd_create(name.c_str(), MFD_CLOEXEC);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "memfd_create");
    std::size_t done = 0;
    // Loops because write may take fewer bytes than asked.
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // errno is saved first because close may overwrite it.
            const int error = errno;
            ::close(fd_);
            throw std::system_error(error, std::generic_category(), "writing the in-memory copy");
        }
        done += static_cast<std::size_t>(n);
    }
}

InMemoryFile::~InMemoryFile() { ::close(fd_); }

std::string InMemoryFile::path() const { return "/proc/self/fd/" + std::to_string(fd_); }

}  // namespace tavrix
