#pragma once
// A list of text lines that one thread appends to while others read or empty
// it (communications log, firmware messages).
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class LineList {
public:
    void append(std::string line);
    std::vector<std::string> snapshot() const;
    // Lines from index `from` on (for readers that show only new lines).
    std::vector<std::string> linesFrom(std::size_t from) const;
    std::size_t size() const;
    void clear();
    // Called with every appended line, on the appending thread, outside the
    // list's lock. Set before appends begin.
    void setListener(std::function<void(const std::string&)> listener);

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::function<void(const std::string&)> listener_;
};

}  // namespace platform
