#pragma once
// A progress bar drawn in place on a terminal line, for the commands that
// run for seconds or minutes (backup, restore, firmware).
#include <cstddef>
#include <ostream>
#include <string>

namespace tavrix {

// "LABEL [########............] DETAIL": a bar of `width` characters filled
// in proportion to done / total (empty when total is 0, full at or beyond).
std::string progressLine(const std::string& label, std::size_t done, std::size_t total, const std::string& detail,
                         std::size_t width = 30);

// "8192/33280 bytes (24.6%)"
std::string byteProgressDetail(std::size_t done, std::size_t total);

class ProgressBar {
public:
    // A disabled bar draws nothing (standard error is not a terminal).
    ProgressBar(std::ostream& out, bool enabled) : out_(out), enabled_(enabled) {}
    ~ProgressBar() { finish(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Redraws the line when it changed, blanking what a longer one left.
    void show(const std::string& line);
    // Ends the line drawn, so that what follows starts on a line of its own.
    void finish();

private:
    std::ostream& out_;
    const bool enabled_;
    std::string shown_;
};

}  // namespace tavrix
