/*
 * Estimates how long a download still needs from the bytes written since its first observation,
 * divided by the steady-clock time that has passed since then.
 */
#include "download_rate.h"

#include <cmath>

namespace fieldsetup {

void DownloadRate::begin(Clock::time_point now, std::size_t written) {
    if (begun_) return;
    begun_ = true;
    start_ = now;
    writtenAtStart_ = written;
}

std::optional<long> DownloadRate::secondsLeft(Clock::time_point now, std::size_t written, std::size_t size) const {
    // These checks keep the elapsed time and the byte count above zero, so the rate below is never
    // zero and the division never divides by zero.
    if (!begun_ || written <= writtenAtStart_ || now <= start_) return std::nullopt;
    if (written >= size) return 0;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double bytesPerSecond = static_cast<double>(written - writtenAtStart_) / seconds;
    // Example: 1000 bytes in 4 s is 250 bytes per second, and 600 bytes left gives ceil(2.4) = 3.
    return static_cast<long>(std::ceil(static_cast<double>(size - written) / bytesPerSecond));
}

}  // namespace fieldsetup
