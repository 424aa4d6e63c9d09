/*
 * A command whose execute runs one process-wide stop handler. installStopHandler replaces that
 * handler and returns the previous one, so a caller can put it back later. execute returns 0 when
 * no handler is installed and 1 after calling it.
 */
#include "testkit/stop_test_command.h"

#include <mutex>

namespace {

std::mutex handlerMutex;
StopTestCommand::StopHandler installedHandler;  // guarded by handlerMutex

}  // namespace

const RuntimeClass StopTestCommand::classStopTestCommand{"StopTestCommand", 0xFFFF, nullptr,
                                                         &BaseCommand::classBaseCommand};

const RuntimeClass* StopTestCommand::GetRuntimeClass() const { return &classStopTestCommand; }

int StopTestCommand::execute() {
    StopHandler handler;
    {
        std::lock_guard lock(handlerMutex);
        // The handler is copied under the lock so that the call below does not need the lock.
        handler = installedHandler;
    }
    // Called outside the lock: the handler may install another.
    if (!handler) return 0;
    handler();
    return 1;
}

StopTestCommand::StopHandler StopTestCommand::installStopHandler(StopHandler handler) {
    std::lock_guard lock(handlerMutex);
    // The swap stores the new handler and hands back the old one; installing an empty handler
    // removes it.
    std::swap(handler, installedHandler);
    return handler;
}
