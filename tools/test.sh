#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build/ci/ and runs every test. JOBS sets the parallel jobs (default: the
# processors this process may use, so `taskset -c 0,1` gives two).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
bash tools/deps.sh
jobs="${JOBS:-$(nproc)}"
build=build/ci
# The benchmarks are built too, so that none stops building unseen; they are
# not run here (their timings mean something only in a Release build).
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNV_SANITIZE=ON -DNV_TESTS=ON -DNV_BENCH=ON)
# A folder configured before keeps its generator.
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null; then
  args+=(-G Ninja)
fi
if command -v ccache >/dev/null; then
  args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  # Paths inside the tree are hashed relative to it and the build folder is
  # left out of the hash, so a fresh clone in another folder finds what an
  # earlier build put in the cache. The precompiled test header asks for the
  # sloppiness the cache needs to use it.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
  # A miss then costs no extra run of the preprocessor (about a second a
  # source here): the cache keys on the compiler's own dependency list, which
  # the build asks for anyway; a changed precompiled header still misses.
  export CCACHE_DEPEND="${CCACHE_DEPEND:-1}"
fi
cmake -S . -B "$build" "${args[@]}"
cmake --build "$build" -j"$jobs"
cd "$build"
# A test that hangs is stopped, not left to hold the run.
ctest --output-on-failure -j"$jobs" --timeout 600
