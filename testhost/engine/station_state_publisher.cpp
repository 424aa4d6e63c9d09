/*
 * Hands station states from any thread to a writer thread through one slot, pending_, guarded by
 * mutex_. publish overwrites the slot, so only the newest state is written. The writer opens the
 * database at its first state, writes each state it takes, and ends for good at the first failure,
 * after which publish drops every state. flush waits on settled_ until the slot is empty and no
 * write is under way.
 */
#include "station_state_publisher.h"

#include "run_record.h"

namespace host {

StationStatePublisher::StationStatePublisher(ProductionDatabase database, std::string station, std::string method)
    : database_(std::move(database)), station_(std::move(station)), method_(std::move(method)) {
    // With no database named, no thread starts, and publish returns at once because writer_ is not
    // joinable.
    if (database_.named()) writer_ = std::thread([this] { writeStates(); });
}

StationStatePublisher::~StationStatePublisher() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that the writer's wait sees it; a state still pending is written
        // before the thread returns.
        ending_ = true;
    }
    wake_.notify_one();
    if (writer_.joinable()) writer_.join();
}

void StationStatePublisher::running(const std::optional<std::string>& serialNumber, const std::string& segment) {
    publish(serialNumber, segment, kStationRunning);
}

void StationStatePublisher::idle(const std::optional<std::string>& serialNumber) {
    publish(serialNumber, std::nullopt, kStationIdle);
}

void StationStatePublisher::flush() {
    std::unique_lock lock(mutex_);
    // With no writer thread, pending_ is never set, so this returns at once.
    settled_.wait(lock, [this] { return !pending_ && !writing_; });
}

std::string StationStatePublisher::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

void StationStatePublisher::publish(std::optional<std::string> serialNumber, std::optional<std::string> segment,
                                    const char* state) {
    if (!writer_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        // After a failure, states are dropped rather than queued for a thread that has ended.
        if (!failure_.empty()) return;
        pending_ = StationState{station_, method_, std::move(serialNumber), std::move(segment), state, utcTimestamp()};
    }
    wake_.notify_one();
}

void StationStatePublisher::writeStates() {
    // The connection belongs to this thread (one handle per thread and
    // database), opened at the first state and kept for the run.
    SQLConnection connection;
    bool open = false;
    for (;;) {
        StationState state;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return pending_.has_value() || ending_; });
            // Reached only when ending_ is set and nothing waits, so the last state given is
            // written before the thread ends.
            if (!pending_) {
                settled_.notify_all();
                return;
            }
            state = std::move(*pending_);
            pending_.reset();
            // Stays true through the write outside the lock, so flush waits for that write too.
            writing_ = true;
        }
        std::optional<std::string> why;
        // The open is tried only once: if it fails, the failure below ends the thread.
        if (!open) {
            why = openProductionDatabase(connection, database_);
            open = !why;
        }
        if (!why) why = writeStationState(connection, state);
        std::lock_guard lock(mutex_);
        writing_ = false;
        if (why) {
            failure_ = "cannot publish the state of station " + station_ + ": " + *why;
            // The state left waiting is dropped, so that flush does not wait for a write that will
            // never come.
            pending_.reset();
        }
        settled_.notify_all();
        // Ends the thread at the first failure; publish then sees failure_ and stops.
        if (why) return;
    }
}

}  // namespace host
