/*
 * Wraps each event of a RunObserver so that the engine's call posts a function with copies of its
 * arguments to the receiver's thread, where the window's own observer runs it. The window's
 * observer sits in one shared pointer that every posted function holds, so it stays alive while a
 * function waits to run.
 */
#include "observer_on_window_thread.h"

#include <memory>
#include <type_traits>

#include "uikit/message_event.h"

namespace host {
namespace {

// Wraps one event: an empty one stays empty, so that the engine skips it.
template <class... Args>
std::function<void(Args...)> handedOn(const std::function<void(std::function<void()>)>& post,
                                      const std::shared_ptr<const RunObserver>& window,
                                      std::function<void(Args...)> RunObserver::* event) {
    if (!((*window).*event)) return {};
    return [post, window, event](Args... args) {
        // The arguments are copied as decayed values, so a reference the engine passes need not
        // outlive its call when the window's thread runs the function later.
        post([window, event, ... copies = std::decay_t<Args>(args)] { ((*window).*event)(copies...); });
    };
}

}  // namespace

RunObserver observerOnWindowThread(QObject* receiver, RunObserver onWindowThread) {
    const auto post = uikit::threadPosterFor(receiver);
    const auto window = std::make_shared<const RunObserver>(std::move(onWindowThread));
    RunObserver engine;
    engine.segmentBegins = handedOn(post, window, &RunObserver::segmentBegins);
    engine.segmentEnded = handedOn(post, window, &RunObserver::segmentEnded);
    engine.statusText = handedOn(post, window, &RunObserver::statusText);
    engine.deviceRead = handedOn(post, window, &RunObserver::deviceRead);
    engine.specimenEnded = handedOn(post, window, &RunObserver::specimenEnded);
    engine.recordSettled = handedOn(post, window, &RunObserver::recordSettled);
    engine.runEnded = handedOn(post, window, &RunObserver::runEnded);
    return engine;
}

}  // namespace host
