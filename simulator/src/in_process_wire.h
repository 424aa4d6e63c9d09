#pragma once
// The record that an in-process line shares with its controller (and, for a
// registered port, with every line opened on that port).
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "simulator/in_process_line.h"

namespace simulator {

struct InProcessLine::Wire {
    explicit Wire(std::string lineName) : name(std::move(lineName)) {}

    const std::string name;
    std::mutex mutex;
    // Notified when bytes are scheduled, the line is disconnected or a line
    // is cancelled: whatever a blocked read must look at again.
    std::condition_variable changed;
    // Notified when a read starts to wait; `blockedReads` counts the reads
    // waiting now.
    std::condition_variable readBlocked;
    int blockedReads = 0;
    bool disconnected = false;
    std::vector<std::vector<uint8_t>> writes;
    platform::CommTimeouts timeouts;
    int purges = 0;
};

}  // namespace simulator
