/*
 * Runs runMethod on a thread of the engine's own and keeps its exit status for wait(). runToEnd
 * wraps the caller's observer so that the run's end quits a local event loop, which keeps the
 * calling thread serving events until then.
 */
#include "run_engine.h"

#include <QEventLoop>

#include "uikit/message_event.h"

namespace host {

RunEngine::RunEngine(RunOptions options, std::ostream& out, std::ostream& err)
    : options_(std::move(options)), out_(out), err_(err) {
    // thread_ is the last member, so the options, control and streams the lambda uses are already
    // built when it starts.
    thread_ = std::thread([this] {
        status_ = runMethod(options_, control_, out_, err_);
        if (options_.observer != nullptr && options_.observer->runEnded)
            options_.observer->runEnded(status_);
    });
}

RunEngine::~RunEngine() {
    if (thread_.joinable()) thread_.join();
}

int runToEnd(RunOptions options, std::ostream& out, std::ostream& err) {
    QEventLoop loop;
    RunObserver observer = options.observer != nullptr ? *options.observer : RunObserver{};
    const auto told = observer.runEnded;
    observer.runEnded = [&loop, told](int status) {
        if (told) told(status);
        // runEnded comes on the engine's thread, so the quit is handed to the window thread that
        // runs the loop.
        uikit::postToWindowThread([&loop] { loop.quit(); });
    };
    options.observer = &observer;
    RunEngine engine(options, out, err);
    loop.exec();
    // The loop has ended only after runEnded, so this join waits at most for the thread to return.
    return engine.wait();
}

int RunEngine::wait() {
    if (thread_.joinable()) thread_.join();
    return status_;
}

}  // namespace host
