#!/usr/bin/env bash
# CPU time of the console assembler, two builds side by side: a commit (BASE,
# default main) and the work tree, over a generated OrvoN source in ADL mode
# of LINES lines (default 1,100,000) in 50 sections, the sixteen forms of the
# assembler benchmark's OrvoN case. Runs both builds in turn, REPS times
# (default 7, the first side alternating), and prints the median CPU seconds
# (user + system) of each; the objects both write must be the same (time
# stamp masked).
#   tools/bench-qasm.sh [BASE]
# BENCH_CPUS=3 runs every measured program on those CPUs (taskset); on a
# shared machine compare the sides, not the runs. Release builds land in
# build/bench-qasm-base and build/bench-qasm-head.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/bench-lib.sh"
base="${1:-main}"
reps="${REPS:-7}"
jobs="${JOBS:-2}"
lines="${LINES:-1100000}"
pin=()
[[ -n "${BENCH_CPUS:-}" ]] && pin=(taskset -c "$BENCH_CPUS")

src="$root/build/bench-qasm-base-src"
rm -rf "$src" && mkdir -p "$src"
git -C "$root" archive "$base" | tar -x -C "$src"
echo "== building $base and the work tree"
bench_build "$root/build/bench-qasm-base" "$src" qasm
bench_build "$root/build/bench-qasm-head" "$root" qasm

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
perl -e 'my $n = shift; my $per = $n / 50; my $label = 0;
    print "L0:\t.assume adl=1\n";
    for (my $i = 1; $i < $n; ++$i) {
        my $m = $i % 16;
        printf "\t.sect \"s%d\"\n", $i / $per if $m == 0 && $i % $per == 0;
        if    ($m == 0)  { printf "L%d:\tld a,(ix%+d)\n", ($label = $i), $i % 256 - 128; }
        elsif ($m == 1)  { print "\tadd a,b\n"; }
        elsif ($m == 2)  { print "\tld hl,L$label\n"; }
        elsif ($m == 3)  { print "\tjr nz,L$label\n"; }
        elsif ($m == 4)  { print "\tcall L$label\n"; }
        elsif ($m == 5)  { print "\tld.sis bc,1234h\n"; }
        elsif ($m == 6)  { print "\tbit 3,(iy+5)\n"; }
        elsif ($m == 7)  { print "\tpush ix\n"; }
        elsif ($m == 8)  { printf "L%d:\n", ($label = $i); }
        elsif ($m == 9)  { print "\tld (L$label),de\n"; }
        elsif ($m == 10) { print "\tdjnz L$label\n"; }
        elsif ($m == 11) { print "\tlea hl,ix-4\n"; }
        elsif ($m == 12) { print "\tinc (hl)\n"; }
        elsif ($m == 13) { print "\tout (c),a ; a comment\n"; }
        elsif ($m == 14) { print "\tex de,hl\n"; }
        else             { print "\tret nz\n"; }
    }' "$lines" >"$work/orvo.asm"

bench_load before
for ((r = 0; r < reps; ++r)); do
    order=(base head)
    ((r % 2)) && order=(head base)
    for side in "${order[@]}"; do
        (cd "$work" && /usr/bin/time -f "%U %S" -o "$work/time" "${pin[@]}" \
            "$root/build/bench-qasm-$side/bin/qasm" -q -pOrvoN orvo.asm >/dev/null) ||
            { echo "$0: the $side assembler failed" >&2; exit 1; }
        cat "$work/time" >>"$work/cpu.$side"
    done
done
bench_load after

for side in base head; do
    (cd "$work" && "$root/build/bench-qasm-$side/bin/qasm" -q -pOrvoN -o"out-$side.o" orvo.asm >/dev/null)
    perl -0777 -pi -e 'substr($_, 4, 4) = "\0\0\0\0" if length($_) >= 8' "$work/out-$side.o"
done
cmp -s "$work/out-base.o" "$work/out-head.o" || echo "!! the objects differ"

b=$(bench_median "$work/cpu.base" '$1 + $2')
h=$(bench_median "$work/cpu.head" '$1 + $2')
printf "%-34s %10s %10s %9s\n" "qasm CPU seconds (median of $reps)" base head "head/base"
printf "%-34s %10.3f %10.3f %9s\n" "$lines lines, 50 sections" "$b" "$h" "$(awk -v a="$b" -v b="$h" 'BEGIN { printf "%.2f", b / a }')"
