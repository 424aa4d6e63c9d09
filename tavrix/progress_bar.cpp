/*
 * Builds progress text and draws it in place. progressLine and byteProgressDetail make the text;
 * ProgressBar rewrites one terminal line with a carriage return until finish ends it.
 */
#include "progress_bar.h"

#include <cstdio>

namespace tavrix {

std::string progressLine(const std::string& label, std::size_t done, std::size_t total, const std::string& detail,
                         std::size_t width) {
    // Integer fill: 8192 of 33280 at width 30 gives 245760 / 33280 = 7 marks. Capping at done >=
    // total keeps width - filled from going below zero.
    const std::size_t filled = total == 0 ? 0 : done >= total ? width : done * width / total;
    return label + " [" + std::string(filled, '#') + std::string(width - filled, '.') + "] " + detail;
}

std::string byteProgressDetail(std::size_t done, std::size_t total) {
    char text[64];
    std::snprintf(text, sizeof text, "%zu/%zu bytes (%.1f%%)", done, total,
                  total == 0 ? 0.0 : static_cast<double>(done) / static_cast<double>(total) * 100.0);
    return text;
}

void ProgressBar::show(const std::string& line) {
    if (!enabled_ || line == shown_) return;
    // Spaces cover the tail a longer previous line would leave behind.
    const std::size_t blanks = shown_.size() > line.size() ? shown_.size() - line.size() : 0;
    out_ << '\r' << line << std::string(blanks, ' ') << std::flush;
    shown_ = line;
}

void ProgressBar::finish() {
    if (!enabled_ || shown_.empty()) return;
    out_ << '\n' << std::flush;
    // Clearing makes the destructor's call to finish a no-op after an explicit finish.
    shown_.clear();
}

}  // namespace tavrix
