/*
 * Keeps a thread-safe list of recent text lines, optionally bounded. firstIndex_ counts every line
 * dropped or cleared, so firstIndex_ plus the held count is a running count of all lines ever
 * appended. A reader remembers endIndex() and later passes it to linesFrom to get only the newer
 * lines. A listener hears each appended line.
 */
#include "platform/line_list.h"

namespace platform {

void LineList::append(std::string line) {
    std::function<void(const std::string&)> listener;
    {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
        dropBeyondCapacity();
        listener = listener_;
    }
    // The listener is called after the lock is released, so it may call back into the list.
    if (listener) listener(line);
}

std::vector<std::string> LineList::snapshot() const {
    std::lock_guard lock(mutex_);
    return {lines_.begin(), lines_.end()};
}

std::vector<std::string> LineList::linesFrom(std::size_t from) const {
    std::lock_guard lock(mutex_);
    // Held lines start at firstIndex_. With 10 dropped and 5 held, from 12 gives the last 3, and
    // an index that was already dropped gives all held lines.
    const std::size_t skip = from > firstIndex_ ? from - firstIndex_ : 0;
    if (skip >= lines_.size()) return {};
    return {lines_.begin() + static_cast<std::ptrdiff_t>(skip), lines_.end()};
}

std::size_t LineList::size() const {
    std::lock_guard lock(mutex_);
    return lines_.size();
}

std::size_t LineList::endIndex() const {
    std::lock_guard lock(mutex_);
    return firstIndex_ + lines_.size();
}

void LineList::clear() {
    std::lock_guard lock(mutex_);
    firstIndex_ += lines_.size();
    // A deque keeps its blocks through clear(); a new one gives them back.
    std::deque<std::string>().swap(lines_);
}

void LineList::setCapacity(std::size_t capacity) {
    std::lock_guard lock(mutex_);
    capacity_ = capacity;
    dropBeyondCapacity();
}

std::size_t LineList::capacity() const {
    std::lock_guard lock(mutex_);
    return capacity_;
}

void LineList::dropBeyondCapacity() {
    // A capacity of 0 means no bound.
    if (capacity_ == 0) return;
    while (lines_.size() > capacity_) {
        lines_.pop_front();
        ++firstIndex_;
    }
}

void LineList::setListener(std::function<void(const std::string&)> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

}  // namespace platform
