/*
 * overflow and xsputn both feed add, which appends to the calling thread's pending text and passes
 * each completed run of lines to the target through emit; sync and the destructor send what is
 * left, and refused text gathers in refused_ for refusedLines.
 */
#include "line_atomic_buffer.h"

#include <sstream>

namespace tavrix {

LineAtomicBuffer::~LineAtomicBuffer() {
    std::lock_guard lock(mutex_);
    for (const auto& [thread, text] : pending_)
        if (!text.empty()) emit(text);
    target_->pubsync();
}

bool LineAtomicBuffer::refusedAny() const {
    std::lock_guard lock(mutex_);
    return refusedAny_;
}

std::vector<std::string> LineAtomicBuffer::refusedLines() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> lines;
    std::istringstream text(refused_);
    for (std::string line; std::getline(text, line);)
        if (line.find('\r') == std::string::npos && !text.eof()) lines.push_back(line);
    return lines;
}

int LineAtomicBuffer::overflow(int c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    add(&ch, 1);
    return c;
}

std::streamsize LineAtomicBuffer::xsputn(const char* s, std::streamsize n) {
    if (n > 0) add(s, static_cast<std::size_t>(n));
    return n;
}

int LineAtomicBuffer::sync() {
    std::lock_guard lock(mutex_);
    std::string& text = pending_[std::this_thread::get_id()];
    if (!text.empty()) emit(text);
    text.clear();
    if (target_->pubsync() != 0) refusedAny_ = true;
    return 0;
}

void LineAtomicBuffer::add(const char* s, std::size_t n) {
    std::lock_guard lock(mutex_);
    std::string& text = pending_[std::this_thread::get_id()];
    text.append(s, n);
    // Only text up to the last newline goes out; e.g. "a\nb" emits "a\n" and keeps "b" pending.
    const std::size_t end = text.rfind('\n');
    if (end == std::string::npos) return;
    emit(text.substr(0, end + 1));
    text.erase(0, end + 1);
}

void LineAtomicBuffer::emit(const std::string& text) {
    const auto size = static_cast<std::streamsize>(text.size());
    const std::streamsize taken = target_->sputn(text.data(), size);
    if (taken == size) return;
    refusedAny_ = true;
    // Stores only the part after what the target took.
    refused_.append(text, taken > 0 ? static_cast<std::size_t>(taken) : 0, std::string::npos);
}

}  // namespace tavrix
