#pragma once
// The time a download still needs at the rate measured since it began to
// send: the bytes written since the first observation over the time passed.
#include <chrono>
#include <cstddef>
#include <optional>

namespace fieldsetup {

class DownloadRate {
public:
    using Clock = std::chrono::steady_clock;

    // The first observation of a download that sends; later calls keep it.
    void begin(Clock::time_point now, std::size_t written);
    bool begun() const { return begun_; }
    // Seconds left for `size - written` bytes, rounded up; nothing while no
    // byte has been written since the beginning or no time has passed.
    std::optional<long> secondsLeft(Clock::time_point now, std::size_t written, std::size_t size) const;

private:
    bool begun_ = false;
    Clock::time_point start_{};
    std::size_t writtenAtStart_ = 0;
};

}  // namespace fieldsetup
