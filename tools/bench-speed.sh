#!/usr/bin/env bash
# Speed of the listing tool, the linker and the OrvoB and Velk simulators, two builds
# side by side: a commit (BASE, default main) and the work tree. Generates
# the inputs (1 MiB of random bytes as an Intel hex file; 1,000 and 5,000
# linker modules of 100 routines each), then runs every case of both builds
# in turn, REPS times (default 5), and prints the median wall time and peak
# memory of each with the rate the goals are stated in (the simulators' rates
# per CPU second, as their benchmarks count them).
#   tools/bench-speed.sh [BASE]
# SIMS_ONLY=1 builds and runs only the two simulator benchmarks.
# BENCH_CPUS=7 runs every measured program on those CPUs (taskset).
# Release builds land in build/bench-base and build/bench-head. The machine's
# load average is printed before and after: compare the sides, not the runs.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/bench-lib.sh"
base="${1:-main}"
reps="${REPS:-5}"
jobs="${JOBS:-2}"
sims_only="${SIMS_ONLY:-0}"
pin=()
[[ -n "${BENCH_CPUS:-}" ]] && pin=(taskset -c "$BENCH_CPUS")
targets=(qdislist qdisorvob qlink qlink_inputs orvobsim_bench OrvoBTTimers velk_bench)

src="$root/build/bench-base-src"
rm -rf "$src" && mkdir -p "$src"
git -C "$root" archive "$base" | tar -x -C "$src"
# The base may predate the input generator: the work tree's is used for both.
echo "== building $base and the work tree"
targets=(qdislist qdisorvob qlink orvobsim_bench OrvoBTTimers velk_bench)
((sims_only)) && targets=(orvobsim_bench OrvoBTTimers velk_bench)
bench_build "$root/build/bench-base" "$src" "${targets[@]}"
((sims_only)) || targets+=(qlink_inputs)
bench_build "$root/build/bench-head" "$root" "${targets[@]}"
sides=(base head)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if ((!sims_only)); then
echo "== generating inputs"
# 1 MiB of random bytes (fixed seed) in 16-byte data records with a linear
# address record before every 64 KiB.
perl -e 'srand(43); my $n = 1 << 20;
    for (my $at = 0; $at < $n; $at += 16) {
        if ($at % 0x10000 == 0) { my @r = (2, 0, 0, 4, ($at >> 24) & 0xFF, ($at >> 16) & 0xFF); rec(@r); }
        my @d = map { int(rand(256)) } 1 .. 16;
        rec(16, ($at >> 8) & 0xFF, $at & 0xFF, 0, @d);
    }
    print ":00000001FF\n";
    sub rec { my $s = 0; $s += $_ for @_; printf ":%s%02X\n", join("", map { sprintf "%02X", $_ } @_), (-$s) & 0xFF; }' >"$work/random.hex"
for n in 1000 5000; do
    "$root/build/bench-head/bin/qlink_inputs" "$work/link$n" "$n" 100
done
fi

# Runs one case, appends "seconds KiB" to the case's file.
measure() {  # case, side, folder, command...
    local name="$1" side="$2" dir="$3"
    shift 3
    (cd "$dir" && /usr/bin/time -f "%e %M" -o "$work/time" "${pin[@]}" "$@" >"$work/stdout.$side" 2>/dev/null) ||
        { echo "$0: $name ($side) failed: $*" >&2; exit 1; }
    cat "$work/time" >>"$work/$name.$side"
}

bench_load before
for ((r = 0; r < reps; ++r)); do
    # The sides alternate which goes first.
    order=(base head)
    ((r % 2)) && order=(head base)
    for side in "${order[@]}"; do
        bin="$root/build/bench-$side/bin"
        if ((!sims_only)); then
            measure disasm "$side" "$work" "$bin/qdislist" "$bin/qdisorvob.so" random.hex
            mv "$work/stdout.$side" "$work/listing.$side"
            for n in 1000 5000; do
                measure "link$n" "$side" "$work/link$n" "$bin/qlink" -q -A -r -g -m "out-$side.map" -o "out-$side" range.lnk objects.lnk
            done
        fi
        "${pin[@]}" "$bin/orvobsim_bench" --benchmark_filter=BothTimersCounting --benchmark_format=csv 2>/dev/null |
            awk -F, '/BothTimersCounting/ { print $7 }' >>"$work/sim.$side"
        # The Velk core's loop nest as each side's console runs it.
        "${pin[@]}" "$bin/velk_bench" --benchmark_filter='BM_VelkLoopNest/' --benchmark_format=csv 2>/dev/null |
            awk -F, '/BM_VelkLoopNest/ { print $11 }' >>"$work/velk.$side"
    done
done
bench_load after

if ((!sims_only)); then
# The outputs of both sides must agree (masked: the map's dates and the
# output names in its command line, the time stamp of the absolute file).
cmp -s "$work/listing.base" "$work/listing.head" || echo "!! the listings differ"
for n in 1000 5000; do
    for side in base head; do bench_mask_link "$work/link$n" "$side"; done
    for f in ld hex sym map; do
        cmp -s "$work/link$n/out-base.$f" "$work/link$n/out-head.$f" || echo "!! link$n: the .$f files differ"
    done
done
echo "== outputs compared: the listing, and .ld .hex .sym .map of both links"
fi

printf "%-34s %14s %14s %8s\n" "figure (median of $reps)" base head "head/base"
row() {  # label, base value, head value, format
    printf "%-34s %14s %14s %8s\n" "$1" "$(printf "$4" "$2")" "$(printf "$4" "$3")" "$(awk -v a="$2" -v b="$3" 'BEGIN { printf "%.2f", (a > 0) ? b / a : 0 }')"
}
cases=(disasm link1000 link5000)
((sims_only)) && cases=()
for c in "${cases[@]}"; do
    for s in base head; do
        eval "t_$s=$(bench_median "$work/$c.$s" '$1'); m_$s=$(bench_median "$work/$c.$s" '$2')"
    done
    row "$c seconds" "$t_base" "$t_head" "%.3f"
    row "$c peak MiB" "$(awk -v k="$m_base" 'BEGIN { print k / 1024 }')" "$(awk -v k="$m_head" 'BEGIN { print k / 1024 }')" "%.1f"
    case "$c" in
    disasm) lines=$(wc -l <"$work/listing.head")
        row "disasm M lines a second" "$(awk -v n="$lines" -v t="$t_base" 'BEGIN { print n / t / 1e6 }')" \
        "$(awk -v n="$lines" -v t="$t_head" 'BEGIN { print n / t / 1e6 }')" "%.2f" ;;
    link5000) eval "l1_base=$(bench_median "$work/link1000.base" '$1'); l1_head=$(bench_median "$work/link1000.head" '$1')"
        row "link5000 / link1000 time" "$(awk -v a="$t_base" -v b="$l1_base" 'BEGIN { print a / b }')" \
            "$(awk -v a="$t_head" -v b="$l1_head" 'BEGIN { print a / b }')" "%.2f"
        row "link5000 KiB per module" "$(awk -v k="$m_base" 'BEGIN { print k / 5000 }')" "$(awk -v k="$m_head" 'BEGIN { print k / 5000 }')" "%.1f" ;;
    esac
done
rate() {  # the median of a file of rates, in millions
    awk '{ print $1 / 1e6 }' "$1" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
row "OrvoBSim M instructions a second" "$(rate "$work/sim.base")" "$(rate "$work/sim.head")" "%.1f"
row "Velk core M instructions a second" "$(rate "$work/velk.base")" "$(rate "$work/velk.head")" "%.1f"
