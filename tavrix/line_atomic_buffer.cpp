#include "line_atomic_buffer.h"

namespace tavrix {

LineAtomicBuffer::~LineAtomicBuffer() {
    std::lock_guard lock(mutex_);
    for (const auto& [thread, text] : pending_)
        if (!text.empty()) emit(text);
    target_->pubsync();
}

int LineAtomicBuffer::overflow(int c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return add(&ch, 1) ? c : traits_type::eof();
}

std::streamsize LineAtomicBuffer::xsputn(const char* s, std::streamsize n) {
    return n <= 0 || add(s, static_cast<std::size_t>(n)) ? n : 0;
}

int LineAtomicBuffer::sync() {
    std::lock_guard lock(mutex_);
    std::string& text = pending_[std::this_thread::get_id()];
    const bool written = text.empty() || emit(text);
    text.clear();
    return written && target_->pubsync() == 0 ? 0 : -1;
}

bool LineAtomicBuffer::add(const char* s, std::size_t n) {
    std::lock_guard lock(mutex_);
    std::string& text = pending_[std::this_thread::get_id()];
    text.append(s, n);
    const std::size_t end = text.rfind('\n');
    if (end == std::string::npos) return true;
    const bool written = emit(text.substr(0, end + 1));
    text.erase(0, end + 1);
    return written;
}

bool LineAtomicBuffer::emit(const std::string& text) {
    const auto size = static_cast<std::streamsize>(text.size());
    return target_->sputn(text.data(), size) == size;
}

}  // namespace tavrix
