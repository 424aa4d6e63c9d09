#!/usr/bin/env bash
# Sets up the machine, starts the test database server, builds, and runs
# every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The database tests run on SQLite and on this local PostgreSQL server.
source scripts/postgres-env.sh
scripts/build.sh default
ctest --preset default
