#!/usr/bin/env bash
# Scale benchmark of the linker's command files: N command files named by one
# (flat) or each naming the next (nested), at doubling N. Each file is read
# once and checked against the others once, so the time grows with N; the
# last column shows the growth against the row before.
# Usage: tools/bench-linker.sh [build folder with bin/qlink]
# (default: a Release build in build-bench/).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-}"
if [ -z "$build" ]; then
    build="$root/build-bench"
    cmake -S "$root" -B "$build" -DNV_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target qlink -j "$(( $(nproc) < 4 ? $(nproc) : 4 ))" >/dev/null
fi
build="$(cd "$build" && pwd)"
qlink="$build/bin/qlink"
[ -x "$qlink" ] || { echo "$0: no $qlink" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

seconds() {  # runs the command, prints the wall time in seconds
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null || { echo "$0: failed: $*" >&2; exit 1; }
    end=$(date +%s.%N)
    echo "$start $end" | awk '{printf "%.3f", $2 - $1}'
}

row() {  # name, size, time, previous size, previous time
    if [ -n "${4:-}" ]; then
        echo "$1 $2 $3 $(echo "$3 $5 $2 $4" | awk '{r = ($2 > 0) ? $1 / $2 : 0; printf "x%.1f for x%.1f", r, $3 / $4}')"
    else
        echo "$1 $2 $3"
    fi
}

echo "input count seconds growth"
for shape in flat nested; do
    prev=""; prevt=""
    for n in 1000 2000 4000 8000; do
        rm -rf "$shape" && mkdir "$shape"
        if [ "$shape" = flat ]; then
            awk -v n="$n" -v d="$shape" 'BEGIN {
                for (i = 0; i < n; i++) { printf "%s/c%d.lnk\n", d, i > d "/top.lnk"; printf "; file %d\n", i > d "/c" i ".lnk"; close(d "/c" i ".lnk") } }'
        else
            awk -v n="$n" -v d="$shape" 'BEGIN {
                printf "%s/c0.lnk\n", d > d "/top.lnk"
                for (i = 0; i < n; i++) { f = d "/c" i ".lnk"; if (i + 1 < n) printf "%s/c%d.lnk\n", d, i + 1 > f; else printf "; last\n" > f; close(f) } }'
        fi
        t=$(seconds "$qlink" -q "$shape/top.lnk")
        row "$shape" "$n" "$t" "$prev" "$prevt"; prev=$n; prevt=$t
    done
done
