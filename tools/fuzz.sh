#!/usr/bin/env bash
# Builds a fuzz target with clang in build-fuzz/ and runs it for a bounded
# time: tools/fuzz.sh [seconds] [target] (default 60 s and asm_fuzz, the
# assembler; disasm_fuzz is the disassembler modules'; kernel_header_fuzz
# and kernel_device_fuzz the kernel generator's parsers and rewriters;
# xtensa_answer_fuzz the Xtensa bridge's readers of the debugger's answers and
# xtensa_compiler_output_fuzz its reader of the compiler's messages).
# Saved reproducers in fuzz/crashes/ are replayed first as regression inputs.
# New findings land in build-fuzz/artifacts/; the committed seed corpus is
# copied, never written to. fuzz/asm.dict lists the source language's keywords
# for the mutations.
set -euo pipefail

seconds="${1:-60}"
target="${2:-asm_fuzz}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
    echo "usage: $0 [seconds] [target]" >&2
    exit 2
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
bash "$root/tools/deps.sh"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DNV_FUZZ=ON -DNV_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$build" --target "$target" -j "$(( $(nproc) < 3 ? $(nproc) : 3 ))"
fuzzer="$build/bin/$target"
# The assembler's seeds, dictionary and saved reproducers are its own.
if [ "$target" = asm_fuzz ]; then
    seeds="$root/fuzz/corpus"; crashdir="$root/fuzz/crashes"; dict=(-dict="$root/fuzz/asm.dict")
else
    seeds="$root/fuzz/corpus-$target"; crashdir="$root/fuzz/crashes-$target"; dict=()
fi

status=0
shopt -s nullglob
crashes=("$crashdir"/*)
if [ "${#crashes[@]}" -gt 0 ]; then
    echo "== replaying ${#crashes[@]} saved reproducer(s) from $crashdir"
    for input in "${crashes[@]}"; do
        if "$fuzzer" "$input" >"$build/replay.log" 2>&1; then
            echo "   ok    $(basename "$input")"
        else
            echo "   FAILS $(basename "$input") (log: $build/replay.log)"
            status=1
        fi
    done
fi

corpus="$build/corpus-$target"
mkdir -p "$corpus" "$build/artifacts"
if [ -d "$seeds" ]; then
    cp -n "$seeds"/* "$corpus"/
fi

# A run the assembler ends by itself is no hang, however long: a short source
# whose repeat blocks run to the expansion bound (2,000,000 lines or
# 32,000,000 characters of expanded text in each pass) takes up to about 15 s
# in this instrumented build (2 s in a release build). The time-out lies well
# above two such passes on a busy machine, so only a run past every bound is
# reported as one.
timeout=10
[ "$target" = asm_fuzz ] && timeout=60

echo "== fuzzing for ${seconds} s"
start=$(date +%s)
set +e
"$fuzzer" "$corpus" -max_len=4096 -timeout="$timeout" -max_total_time="$seconds" "${dict[@]}" \
    -artifact_prefix="$build/artifacts/" -print_final_stats=1 2>"$build/$target.log"
rc=$?
set -e
elapsed=$(( $(date +%s) - start ))
tail -n 20 "$build/$target.log"
if [ "$rc" -eq 0 ]; then
    echo "== ran clean for ${elapsed} s"
else
    echo "== FOUND A FAILURE after ${elapsed} s (exit $rc); see $build/$target.log and $build/artifacts/" >&2
    status=1
fi
exit "$status"
