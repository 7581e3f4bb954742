#!/usr/bin/env bash
# Builds the benchmarks in a Release build in build-bench/ and runs them;
# extra arguments go to the benchmark program (e.g. --benchmark_repetitions=5).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-bench"

cmake -S "$root" -B "$build" -DNV_BENCH=ON -DNV_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target asm_bench -j "$(nproc)"
"$build/bin/asm_bench" "$@"
