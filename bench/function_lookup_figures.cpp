// The time a database formula function spends per evaluation (open the
// connection, run its queries, close), on an SQLite file and, where a
// PostgreSQL server answers (PGHOST and friends), on a scratch database
// there. Printed, not asserted.
//
//   function_lookup_figures [evaluations]
#include <algorithm>
#include <cstdlib>

#include "function_lookup_bench.h"

int main(int argc, char** argv) {
    lookupbench::printLookupFigures(argc > 1 ? std::max(1, std::atoi(argv[1])) : 200);
    return 0;
}
