#pragma once
// A list of text lines that one thread appends to while others read or empty
// it (communications log, firmware messages). A list with a capacity keeps
// only its latest lines, so that a log of a long day stays the same size.
// Every line appended has an index that counts on through drops and clears:
// a reader that remembers endIndex() asks for what came after with
// linesFrom(), whatever was dropped in between.
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class LineList {
public:
    // `capacity` 0 keeps every line.
    explicit LineList(std::size_t capacity = 0) : capacity_(capacity) {}

    void append(std::string line);
    // The lines kept, oldest first.
    std::vector<std::string> snapshot() const;
    // The kept lines whose index is `from` or later.
    std::vector<std::string> linesFrom(std::size_t from) const;
    // The number of lines kept.
    std::size_t size() const;
    // The index the next line appended will have.
    std::size_t endIndex() const;
    // Drops every line kept; the indexes go on counting.
    void clear();
    // Keeps at most `capacity` lines from now on (0: every line), dropping
    // the oldest beyond it.
    void setCapacity(std::size_t capacity);
    std::size_t capacity() const;
    // Called with every appended line, on the appending thread, outside the
    // list's lock. Set before appends begin.
    void setListener(std::function<void(const std::string&)> listener);

private:
    void dropBeyondCapacity();  // with mutex_ held

    mutable std::mutex mutex_;
    std::deque<std::string> lines_;
    std::size_t firstIndex_ = 0;  // the index of lines_.front()
    std::size_t capacity_;
    std::function<void(const std::string&)> listener_;
};

}  // namespace platform
