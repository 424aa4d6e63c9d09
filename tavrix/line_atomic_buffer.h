#pragma once
// Standard error is written by the main thread and, with -v, by the device's
// worker (every log line as it happens). This buffer holds each thread's
// text until its line ends (or the stream is flushed, as a progress bar
// does) and then hands it to the target in one piece, so that the lines of
// two threads never mix.
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>
#include <unordered_map>

namespace tavrix {

class LineAtomicBuffer : public std::streambuf {
public:
    explicit LineAtomicBuffer(std::streambuf* target) : target_(target) {}
    ~LineAtomicBuffer() override;
    LineAtomicBuffer(const LineAtomicBuffer&) = delete;
    LineAtomicBuffer& operator=(const LineAtomicBuffer&) = delete;

protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    // Writes out this thread's pending text.
    int sync() override;

private:
    // Appends to this thread's text and writes out what ends a line; false
    // when the target did not take it.
    bool add(const char* s, std::size_t n);
    bool emit(const std::string& text);

    std::streambuf* target_;
    std::mutex mutex_;  // guards pending_ and the writes to target_
    std::unordered_map<std::thread::id, std::string> pending_;
};

}  // namespace tavrix
