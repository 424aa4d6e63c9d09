#!/usr/bin/env bash
# scripts/build.sh [PRESET [CMAKE_ARGUMENT...]]: configures and builds one
# preset (default: "default"), passing the arguments on to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
shift || true
# Compiles go through ccache when it is there: a rebuild after a small change,
# or of a fresh clone (CI), takes what an earlier build already compiled.
# Paths below the source folder are hashed relative to it, so clones in
# different folders share the cache.
if command -v ccache >/dev/null && [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi
cmake --preset "$preset" "$@" >/dev/null
cmake --build --preset "$preset"
