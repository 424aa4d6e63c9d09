// The time a database formula function spends per evaluation, on an SQLite
// file and, where a PostgreSQL server answers (PGHOST and friends), on a
// scratch database there, with three table sizes. Printed, not asserted.
//
//   function_lookup_figures [evaluations per round] [rounds]   (default 50 and 5)
#include <algorithm>
#include <cstdlib>

#include "function_lookup_bench.h"

int main(int argc, char** argv) {
    lookupbench::printLookupFigures(argc > 1 ? std::max(1, std::atoi(argv[1])) : 50,
                                    argc > 2 ? std::max(1, std::atoi(argv[2])) : 5);
    return 0;
}
