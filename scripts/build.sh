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
# The tested build and the package are compiled alike, with Debian's
# hardening flags (stack protector, fortified functions, read-only
# relocations, as every Debian package is built with): the tests run what
# ships, and the package build takes every object from the cache.
hardening=()
case "$preset" in
  default|package)
    cxxflags="-fstack-protector-strong -Wformat -Werror=format-security -Wdate-time -D_FORTIFY_SOURCE=2"
    ldflags="-Wl,-z,relro -Wl,-z,now"
    hardening=(-DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
               -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags") ;;
esac
cmake --preset "$preset" "${hardening[@]}" "$@" >/dev/null
cmake --build --preset "$preset"
