#include "platform/line_list.h"

namespace platform {

void LineList::append(std::string line) {
    std::function<void(const std::string&)> listener;
    {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
        listener = listener_;
    }
    if (listener) listener(line);
}

std::vector<std::string> LineList::snapshot() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> LineList::linesFrom(std::size_t from) const {
    std::lock_guard lock(mutex_);
    if (from >= lines_.size()) return {};
    return {lines_.begin() + static_cast<std::ptrdiff_t>(from), lines_.end()};
}

std::size_t LineList::size() const {
    std::lock_guard lock(mutex_);
    return lines_.size();
}

void LineList::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

void LineList::setListener(std::function<void(const std::string&)> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

}  // namespace platform
