#pragma once
// A window follows a run from its own thread: the engine tells its observer
// on the engine's thread, and this wrapper hands each event, with a copy of
// what it carries, to the thread of `receiver` (the window), where the
// window's own observer runs it, in the order the engine told them. Events
// still on their way when the window goes are dropped. Make it on the
// window's thread.
#include <QObject>

#include "run_observer.h"

namespace host {

RunObserver observerOnWindowThread(QObject* receiver, RunObserver onWindowThread);

}  // namespace host
