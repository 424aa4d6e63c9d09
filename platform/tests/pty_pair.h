#pragma once
// A pseudo-terminal for tests: the test keeps the master side and plays the
// far end of the line; the slave's path is opened as the serial line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::testing {

using Bytes = std::vector<uint8_t>;

class PtyPair {
public:
    PtyPair();  // throws std::runtime_error when no pseudo-terminal is to be had
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    // Sends bytes to the line (as the far end).
    void send(const Bytes& bytes);
    // Receives what the line sent: up to n bytes, waiting at most timeoutMs.
    Bytes receive(std::size_t n, int timeoutMs);
    // The far end goes away.
    void closeMaster();

private:
    int master_ = -1;
    std::string slavePath_;
};

}  // namespace platform::testing
