#pragma once
// The host's command that stops the running test. The host installs what a
// stop does (its runner ends the specimen's run); with nothing installed a
// stop does nothing.
//
// Thread-safe: execute may be called on any thread; the handler runs on it.
#include <functional>

#include "basekit/base_command.h"

class StopTestCommand : public BaseCommand {
public:
    const RuntimeClass* GetRuntimeClass() const override;
    static const RuntimeClass classStopTestCommand;

    // Stops the running test; returns 1 when a handler took the stop, else 0.
    int execute();
    int doCommand() override { return execute(); }

    // --- The host's side ---
    using StopHandler = std::function<void()>;
    // Installs the handler (empty to remove); returns the previous one.
    static StopHandler installStopHandler(StopHandler handler);
};
