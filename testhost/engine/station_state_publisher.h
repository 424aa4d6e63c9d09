#pragma once
// Publishes what the station is doing (station_state.h) as a run goes: the
// engine tells it at each segment boundary, and a thread of the publisher's
// own writes the newest state to the production database. The engine never
// waits on the database for it: a state given while an earlier one is being
// written replaces any that waits, so only the newest is written. A database
// that is away, or lacks the table, costs the run nothing: the publisher
// stops trying for the rest of the run and keeps why (failure()).
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "production_database.h"
#include "station_state.h"

namespace host {

class StationStatePublisher {
public:
    // No database named: publishes nothing and starts no thread.
    StationStatePublisher(ProductionDatabase database, std::string station, std::string method);
    // Writes the last state given, if the database still takes them (bounded
    // by the database's own waits, see basekit/sql_connection.h), then ends
    // the thread.
    ~StationStatePublisher();
    StationStatePublisher(const StationStatePublisher&) = delete;
    StationStatePublisher& operator=(const StationStatePublisher&) = delete;

    // Any thread; never waits on the database.
    void running(const std::optional<std::string>& serialNumber, const std::string& segment);
    void idle(const std::optional<std::string>& serialNumber);

    // Waits until the states given so far are written or given up (bounded
    // by the database's own waits).
    void flush();

    // Why states are no longer written (empty while they are).
    std::string failure() const;

private:
    void publish(std::optional<std::string> serialNumber, std::optional<std::string> segment, const char* state);
    void writeStates();

    const ProductionDatabase database_;
    const std::string station_;
    const std::string method_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable settled_;
    bool writing_ = false;                 // guarded by mutex_
    std::optional<StationState> pending_;  // guarded by mutex_
    bool ending_ = false;                  // guarded by mutex_
    std::string failure_;                  // guarded by mutex_
    std::thread writer_;
};

}  // namespace host
