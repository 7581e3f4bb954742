#!/usr/bin/env bash
# Scale benchmark of the assembler and the librarian over generated inputs:
# many `.sect` sections, many descending `.org` statements, and extracting
# every member of a large library. Each input is timed at doubling sizes, so
# a cost that grows faster than the size shows at once in the last column.
# Usage: tools/bench-scale.sh [build folder with bin/qasm and bin/qlib]
# (default: a Release build in build-bench/).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-}"
if [ -z "$build" ]; then
    build="$root/build-bench"
    cmake -S "$root" -B "$build" -DNV_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target qasm qlib -j "$(( $(nproc) < 4 ? $(nproc) : 4 ))" >/dev/null
fi
build="$(cd "$build" && pwd)"
qasm="$build/bin/qasm"
qlib="$build/bin/qlib"
for tool in "$qasm" "$qlib"; do
    [ -x "$tool" ] || { echo "$0: no $tool" >&2; exit 2; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

seconds() {  # runs the command, prints the wall time in seconds
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null || true
    end=$(date +%s.%N)
    echo "$start $end" | awk '{printf "%.2f", $2 - $1}'
}

row() {  # name, size, time, previous size, previous time
    if [ -n "${4:-}" ]; then
        echo "$1 $2 $3 $(echo "$3 $5 $2 $4" | awk '{r = ($2 > 0) ? $1 / $2 : 0; printf "x%.1f for x%.1f", r, $3 / $4}')"
    else
        echo "$1 $2 $3"
    fi
}

# The larger inputs hold more sections (32767) or fragments in a section
# (65535) than an object file can: they are timed through both passes without
# an object file. The last rows time how soon a run with an object file
# reports that limit (at the statement that goes past it).
echo "input count seconds growth"
prev=""; prevt=""
for n in 25000 50000 100000; do
    awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) printf "\t.sect \"s%d\"\n\t.byte 1\n", i }' > sect.s
    t=$(seconds "$qasm" -q -pOrvoN sect.s)
    row ".sect" "$n" "$t" "$prev" "$prevt"; prev=$n; prevt=$t
done
prev=""; prevt=""
for n in 50000 100000 200000; do
    awk -v n="$n" 'BEGIN { for (i = n; i > 0; i--) printf "\t.org %d\n\t.byte 1\n", i * 4 }' > org.s
    t=$(seconds "$qasm" -q -pOrvoN org.s)
    row ".org-descending" "$n" "$t" "$prev" "$prevt"; prev=$n; prevt=$t
done
awk 'BEGIN { for (i = 0; i < 100000; i++) printf "\t.sect \"s%d\"\n\t.byte 1\n", i }' > sect.s
row ".sect-limit-reported" 100000 "$(seconds "$qasm" -q -pOrvoN -o sect.s)"
awk 'BEGIN { for (i = 400000; i > 0; i--) printf "\t.org %d\n\t.byte 1\n", i * 4 }' > org.s
row ".org-limit-reported" 400000 "$(seconds "$qasm" -q -pOrvoN -o org.s)"
# A five-line source whose repeat blocks run into the expansion bound (8,000,000
# body lines in a pass): the time of the longest run such a source can make
# with short lines.
printf '\t.loop 9999\n\t.loop 9999\n\tnop\n\t.endm\n\t.endm\n' > loop.s
row ".loop-bound" 8000000 "$(seconds "$qasm" -q -pOrvoN -o loop.s)"
# A symbol defined again in every repetition, with cross references: each
# definition is one more entry of the symbol's list.
prev=""; prevt=""
for n in 100000 200000 400000; do
    printf '\t.loop %d\nk\t.equ 5\n\t.endm\n' "$n" > xref.s
    t=$(seconds "$qasm" -q -pOrvoN -x xref.s)
    row ".equ-in-loop-xref" "$n" "$t" "$prev" "$prevt"; prev=$n; prevt=$t
done
prev=""; prevt=""
printf '\t.byte 1\n' > m.s
"$qasm" -q -pOrvoN -o m.s
for n in 5000 10000 20000; do
    rm -rf lib && mkdir lib
    for i in $(seq 1 "$n"); do ln m.o "lib/m$i.o"; done
    (cd lib && ls | xargs "$qlib" -q -a ../big.lib >/dev/null)
    mkdir -p out && rm -f out/*
    names=$(cd lib && ls)
    t=$(cd out && seconds xargs "$qlib" -q -x ../big.lib <<<"$names")
    row "qlib-x" "$n" "$t" "$prev" "$prevt"; prev=$n; prevt=$t
    rm -f big.lib
done
