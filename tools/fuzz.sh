#!/usr/bin/env bash
# Builds the assembler fuzz target with clang in build-fuzz/ and runs it for a
# bounded time: tools/fuzz.sh [seconds] (default 60).
# Saved reproducers in fuzz/crashes/ are replayed first as regression inputs.
# New findings land in build-fuzz/artifacts/; the committed seed corpus is
# copied, never written to. fuzz/asm.dict lists the source language's keywords
# for the mutations.
set -euo pipefail

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
    echo "usage: $0 [seconds]" >&2
    exit 2
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
bash "$root/tools/deps.sh"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DNV_FUZZ=ON -DNV_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target asm_fuzz -j "$(nproc)"
fuzzer="$build/bin/asm_fuzz"

status=0
shopt -s nullglob
crashes=("$root"/fuzz/crashes/*)
if [ "${#crashes[@]}" -gt 0 ]; then
    echo "== replaying ${#crashes[@]} saved reproducer(s) from fuzz/crashes/"
    for input in "${crashes[@]}"; do
        if "$fuzzer" "$input" >"$build/replay.log" 2>&1; then
            echo "   ok    $(basename "$input")"
        else
            echo "   FAILS $(basename "$input") (log: $build/replay.log)"
            status=1
        fi
    done
fi

corpus="$build/corpus"
mkdir -p "$corpus" "$build/artifacts"
cp -n "$root"/fuzz/corpus/* "$corpus"/

echo "== fuzzing for ${seconds} s"
start=$(date +%s)
set +e
"$fuzzer" "$corpus" -max_len=4096 -timeout=10 -max_total_time="$seconds" -dict="$root/fuzz/asm.dict" \
    -artifact_prefix="$build/artifacts/" -print_final_stats=1 2>"$build/fuzz.log"
rc=$?
set -e
elapsed=$(( $(date +%s) - start ))
tail -n 20 "$build/fuzz.log"
if [ "$rc" -eq 0 ]; then
    echo "== ran clean for ${elapsed} s"
else
    echo "== FOUND A FAILURE after ${elapsed} s (exit $rc); see $build/fuzz.log and $build/artifacts/" >&2
    status=1
fi
exit "$status"
