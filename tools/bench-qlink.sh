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
reps="${REPS:-5}"
jobs="${JOBS:-2}"
sizes=(${SIZES:-1000 5000})
[ $# -gt 0 ] || set -- main
work="$root/build/bench-qlink"
mkdir -p "$work"

build() {  # folder, source folder, targets...
    local dir="$1" src="$2"
    shift 2
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DNV_TESTS=OFF -DNV_BENCH=ON "${launcher[@]}" >/dev/null
    cmake --build "$dir" -j"$jobs" --target "$@" >/dev/null
}

sides=()
for rev in "$@"; do
    side="$(git -C "$root" rev-parse --short "$rev")"
    src="$work/$side-src"
    if [ ! -f "$work/$side/bin/qlink" ]; then
        rm -rf "$src" && mkdir -p "$src"
        git -C "$root" archive "$rev" | tar -x -C "$src"
        echo "== building $rev ($side)"
        build "$work/$side" "$src" qlink
    fi
    sides+=("$side")
done
echo "== building the work tree"
build "$work/tree" "$root" qlink qlink_inputs
sides+=(tree)

for n in "${sizes[@]}"; do
    [ -f "$work/link$n/objects.lnk" ] || "$work/tree/bin/qlink_inputs" "$work/link$n" "$n" 100
done
rm -f "$work"/*.times

echo "== load average before: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores), $reps runs of each"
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
echo "== load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

# Masks what differs by nature: the map's dates and output names, the time
# stamp of the absolute file.
for n in "${sizes[@]}"; do
    for side in "${sides[@]}"; do
        perl -0777 -pi -e 'substr($_, 4, 4) = "\0\0\0\0" if length($_) >= 8' "$work/link$n/out-$side.ld"
        SIDE=$side perl -pi -e 's/\d\d-[A-Z][a-z][a-z]-\d\d\s+\d\d:\d\d:\d\d/<date>/g; s/^Date:.*/Date: <date>/; s/out-$ENV{SIDE}/out-SIDE/g' "$work/link$n/out-$side.map"
        for f in ld hex sym map; do
            cmp -s "$work/link$n/out-${sides[0]}.$f" "$work/link$n/out-$side.$f" ||
                echo "!! $n modules: the .$f of $side differs from ${sides[0]}'s"
        done
    done
done
echo "== outputs compared: .ld .hex .sym .map of every side and size"

median() {  # file, awk expression over the fields
    awk "{ print $2 }" "$1" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
printf "%-10s" "side"
for n in "${sizes[@]}"; do printf " %9s %9s %9s" "s@$n" "cpu@$n" "MiB@$n"; done
printf " %9s %9s\n" "ratio" "KiB/mod"
for side in "${sides[@]}"; do
    printf "%-10s" "$side"
    for n in "${sizes[@]}"; do
        printf " %9.3f %9.3f %9.1f" "$(median "$work/$side.$n.times" '$1')" "$(median "$work/$side.$n.times" '$2 + $3')" \
            "$(median "$work/$side.$n.times" '$4 / 1024')"
    done
    first="${sizes[0]}" last="${sizes[${#sizes[@]} - 1]}"
    printf " %9.2f %9.1f\n" "$(awk -v a="$(median "$work/$side.$last.times" '$1')" -v b="$(median "$work/$side.$first.times" '$1')" 'BEGIN { print a / b }')" \
        "$(awk -v k="$(median "$work/$side.$last.times" '$4')" -v n="$last" 'BEGIN { print k / n }')"
done
