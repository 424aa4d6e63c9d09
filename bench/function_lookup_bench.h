#pragma once
// The time a database formula function spends per evaluation (its queries
// on the run's connection), printed for an SQLite file and, where a
// PostgreSQL server answers (PGHOST and friends), for a scratch database
// there, each with the length tables holding 10, 1,000 and 100,000 rows.
// Every figure is min / median / max over rounds, next to its floor (one
// bare round trip on the same connection) and its goal (PostgreSQL within
// twice SQLite). Sets VELMOR_REGISTRY to a registry of its own.

namespace lookupbench {

// `rounds` rounds of `count` evaluations of each measured function, on each
// engine and table size.
void printLookupFigures(int count, int rounds = 5);

}  // namespace lookupbench
