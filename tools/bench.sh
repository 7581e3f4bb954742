#!/usr/bin/env bash
# Builds the benchmarks in a Release build in build-bench/ and runs them;
# extra arguments go to the benchmark program (e.g. --benchmark_repetitions=5).
# NV_BENCH_TARGET picks the program (default asm_bench; disasm_bench lists
# code through the disassembler modules).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-bench"

cmake -S "$root" -B "$build" -DNV_BENCH=ON -DNV_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
target="${NV_BENCH_TARGET:-asm_bench}"
cmake --build "$build" --target "$target" -j "$(( $(nproc) < 4 ? $(nproc) : 4 ))"
"$build/bin/$target" "$@"
