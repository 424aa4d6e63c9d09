#pragma once
// Whether a PostgreSQL server answers at a TCP address, found out before the
// real connect, in a way that an interruption can end at once: the driver's
// connect blocks in the client library, where only its own time-out ends it.
// The probe looks the name up, connects, and asks the server the first
// question of every session (whether it speaks TLS); any reply counts as an
// answer.
#include <chrono>
#include <string>

namespace pgprobe {

enum class Outcome {
    Answered,     // `address` holds the numeric address that answered
    NoAnswer,     // nothing answered before the deadline
    Interrupted,  // the interruption's descriptor became readable
    Unreachable,  // the name did not resolve, or every address refused:
                  // the client library's connect will say so in its words
};

struct Probe {
    Outcome outcome = Outcome::Unreachable;
    std::string address;
};

// `interruptFd` is polled beside the socket (-1: none).
Probe probeServer(const std::string& host, int port, std::chrono::steady_clock::time_point deadline,
                  int interruptFd);

}  // namespace pgprobe
