#pragma once
// The time a database formula function spends per evaluation (open the
// connection, run its queries, close), printed for an SQLite file made from
// the sample and, where a PostgreSQL server answers (PGHOST and friends), for
// a scratch database there. Sets VELMOR_REGISTRY to a registry of its own.

namespace lookupbench {

// `count` evaluations of each measured function on each engine.
void printLookupFigures(int count);

}  // namespace lookupbench
