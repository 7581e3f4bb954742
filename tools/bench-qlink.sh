#!/usr/bin/env bash
# The linker of several commits and of the work tree side by side on the
# generated scale inputs (1,000 and 5,000 modules of 100 routines, each
# routine calling two of the next module). Each side links each input REPS
# times (default 5), the sides in turn and their order rotating per round;
# prints the median wall time, CPU time (user + system) and peak memory of
# each, the 5,000/1,000 time ratio and the memory per module, and checks
# that every side wrote the same .ld, .hex, .sym and .map (dates, time stamp
# and output names masked).
#   tools/bench-qlink.sh [COMMIT...]     (default: main)
# Release builds land in build/bench-qlink/<side>. The load average is
# printed before and after: on a shared machine compare the columns.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/bench-lib.sh"
reps="${REPS:-5}"
jobs="${JOBS:-2}"
sizes=(${SIZES:-1000 5000})
[ $# -gt 0 ] || set -- main
work="$root/build/bench-qlink"
mkdir -p "$work"

sides=()
for rev in "$@"; do
    side="$(git -C "$root" rev-parse --short "$rev")"
    src="$work/$side-src"
    if [ ! -f "$work/$side/bin/qlink" ]; then
        rm -rf "$src" && mkdir -p "$src"
        git -C "$root" archive "$rev" | tar -x -C "$src"
        echo "== building $rev ($side)"
        bench_build "$work/$side" "$src" qlink
    fi
    sides+=("$side")
done
echo "== building the work tree"
bench_build "$work/tree" "$root" qlink qlink_inputs
sides+=(tree)

for n in "${sizes[@]}"; do
    [ -f "$work/link$n/objects.lnk" ] || "$work/tree/bin/qlink_inputs" "$work/link$n" "$n" 100
done
rm -f "$work"/*.times

bench_load before
for ((r = 0; r < reps; ++r)); do
    for n in "${sizes[@]}"; do
        for ((k = 0; k < ${#sides[@]}; ++k)); do
            side="${sides[$(((k + r) % ${#sides[@]}))]}"
            (cd "$work/link$n" && /usr/bin/time -f "%e %U %S %M" -o "$work/time" \
                "$work/$side/bin/qlink" -q -A -r -g -m "out-$side.map" -o "out-$side" range.lnk objects.lnk >/dev/null) ||
                { echo "$0: $side failed on $n modules" >&2; exit 1; }
            cat "$work/time" >>"$work/$side.$n.times"
        done
    done
done
bench_load after

for n in "${sizes[@]}"; do
    for side in "${sides[@]}"; do
        bench_mask_link "$work/link$n" "$side"
        for f in ld hex sym map; do
            cmp -s "$work/link$n/out-${sides[0]}.$f" "$work/link$n/out-$side.$f" ||
                echo "!! $n modules: the .$f of $side differs from ${sides[0]}'s"
        done
    done
done
echo "== outputs compared: .ld .hex .sym .map of every side and size"

printf "%-10s" "side"
for n in "${sizes[@]}"; do printf " %9s %9s %9s" "s@$n" "cpu@$n" "MiB@$n"; done
printf " %9s %9s\n" "ratio" "KiB/mod"
for side in "${sides[@]}"; do
    printf "%-10s" "$side"
    for n in "${sizes[@]}"; do
        printf " %9.3f %9.3f %9.1f" "$(bench_median "$work/$side.$n.times" '$1')" "$(bench_median "$work/$side.$n.times" '$2 + $3')" \
            "$(bench_median "$work/$side.$n.times" '$4 / 1024')"
    done
    first="${sizes[0]}" last="${sizes[${#sizes[@]} - 1]}"
    printf " %9.2f %9.1f\n" "$(awk -v a="$(bench_median "$work/$side.$last.times" '$1')" -v b="$(bench_median "$work/$side.$first.times" '$1')" 'BEGIN { print a / b }')" \
        "$(awk -v k="$(bench_median "$work/$side.$last.times" '$4')" -v n="$last" 'BEGIN { print k / n }')"
done
