#pragma once
// Standard error is written by the main thread and, with -v, by the device's
// worker (every log line as it happens). This buffer holds each thread's
// text until its line ends (or the stream is flushed, as a progress bar
// does) and then hands it to the target in one piece, so that the lines of
// two threads never mix.
//
// Standard error can go away under the program (the terminal closed, the
// remote session dropped): a line the target does not take is kept, and
// the stream stays good, so that every later message is kept too and the
// program can put them where they are still read (the --log file).
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tavrix {

class LineAtomicBuffer : public std::streambuf {
public:
    explicit LineAtomicBuffer(std::streambuf* target) : target_(target) {}
    ~LineAtomicBuffer() override;
    LineAtomicBuffer(const LineAtomicBuffer&) = delete;
    LineAtomicBuffer& operator=(const LineAtomicBuffer&) = delete;

    // Whether the target refused any text.
    bool refusedAny() const;
    // The whole lines the target refused, in order, without their line
    // ends; what a progress bar draws over itself ("\r...") is left out.
    std::vector<std::string> refusedLines() const;

protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    // Writes out this thread's pending text.
    int sync() override;

private:
    // Appends to this thread's text and writes out what ends a line.
    void add(const char* s, std::size_t n);
    // Hands `text` to the target, keeping it when the target refuses it.
    // Caller holds mutex_.
    void emit(const std::string& text);

    std::streambuf* target_;
    mutable std::mutex mutex_;  // guards pending_, refused_ and the writes to target_
    std::unordered_map<std::thread::id, std::string> pending_;
    std::string refused_;
    bool refusedAny_ = false;
};

}  // namespace tavrix
