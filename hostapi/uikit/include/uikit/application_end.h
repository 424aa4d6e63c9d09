#pragma once
// What a program does after its Qt application object is gone.

namespace uikit {

// Qt's painting hands large fills to a pool of its own threads. The
// application object tells the pool to end, but the pool's threads finish
// on their own time, and one that is still finishing when the process exits
// never frees its thread data: the address-checked builds' leak report names
// it. Those builds wait here (at most 2 s) for the pool's threads to end;
// other builds return at once. Call it after the application object is gone.
void awaitPaintThreadsEnded();

}  // namespace uikit
