/*
 * Opens the output file once and later replaces its whole content with the bootloader image,
 * giving any failure as strerror text.
 */
#include "image_out_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace simulator {

std::string ImageOutFile::open(const std::string& path) {
    fd_.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd_) return std::strerror(errno);
    return {};
}

std::string ImageOutFile::write(const std::vector<uint8_t>& image) {
    if (!fd_) return std::strerror(EBADF);
    // Emptying first leaves no old bytes past a shorter image; each pwrite goes to the running
    // offset, EINTR retries, and a write of zero bytes counts as EIO.
    if (::ftruncate(fd_.get(), 0) != 0) return std::strerror(errno);
    std::size_t done = 0;
    while (done < image.size()) {
        const ssize_t n = ::pwrite(fd_.get(), image.data() + done, image.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::strerror(n < 0 ? errno : EIO);
        done += static_cast<std::size_t>(n);
    }
    return {};
}

}  // namespace simulator
