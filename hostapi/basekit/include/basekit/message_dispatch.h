#pragma once
// Waiting on the user-interface thread without freezing it: both calls go on
// dispatching the thread's window messages (Qt events) while they wait.
#include "platform/event.h"

// No time-out: all bits set.
constexpr unsigned long basekitInfinite = 0xFFFFFFFFul;
// Results of basekitWaitForAnyOfMultipleObjects besides the index of the
// signalled handle.
constexpr unsigned long basekitWaitTimeout = 0x102ul;
constexpr unsigned long basekitWaitFailed = 0xFFFFFFFFul;

// Returns after `milliseconds`, dispatching messages meanwhile.
void basekitProcessDelay(unsigned long milliseconds);

// Returns the index of a signalled handle (the lowest when several are; an
// auto-reset event is reset by being chosen), basekitWaitTimeout when the
// time-out passed first, or basekitWaitFailed for no handles, a null handle,
// or when the application is quitting. Dispatches messages while it waits,
// so a handle may be set by a message handler of this same thread.
unsigned long basekitWaitForAnyOfMultipleObjects(unsigned long count, platform::Event* const* handles,
                                                 unsigned long timeoutMs);
