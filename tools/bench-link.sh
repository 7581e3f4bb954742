#!/usr/bin/env bash
# Speed of the debug link, two builds side by side: a commit (BASE, default
# main) and the work tree. Both sides run the work tree's targetconn_bench
# (only the link and the simulators differ), in turn, REPS times (default 3),
# and the median of each figure is printed with the spread of its runs: a
# 256 KB download into each simulator (wall, CPU of both processes, the CPU of
# the simulator's own -CLI load of the file), single steps against the
# protocol's round-trip floor, and how soon a breakpoint hit is seen. Then,
# with strace, the system calls of one side's 256 KB OrvoN downloads (seven of
# them), per download.
#   tools/bench-link.sh [BASE]
# SKIP_BUILD=1 runs the builds already in build/bench-base and build/bench-head.
# The machine's load average is printed before and after: compare the sides,
# not the runs.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/bench-lib.sh"
base="${1:-main}"
reps="${REPS:-3}"
jobs="${JOBS:-2}"
targets=(targetconn_bench OrvoNSim OrvoBSim VelkSim)

if [[ "${SKIP_BUILD:-0}" != 1 ]]; then
    src="$root/build/bench-base-src"
    rm -rf "$src" && mkdir -p "$src"
    git -C "$root" archive "$base" | tar -x -C "$src"
    cp "$root/bench/targetconn_bench.cpp" "$src/bench/"
    echo "== building $base and the work tree"
    bench_build "$root/build/bench-base" "$src" "${targets[@]}"
    bench_build "$root/build/bench-head" "$root" "${targets[@]}"
fi
sides=(base head)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

bench_load before
for ((i = 0; i < reps; i++)); do
    for side in "${sides[@]}"; do
        "$root/build/bench-$side/bin/targetconn_bench" --benchmark_out="$work/run.$side.$i.json" \
            --benchmark_out_format=json >/dev/null 2>&1
    done
done
bench_load after

# Every counter of every case, one "side case figure value" line each.
for side in "${sides[@]}"; do
    for f in "$work"/run."$side".*.json; do
        SIDE=$side perl -MJSON::PP -0777 -ne '
            my %skip = map { $_ => 1 } qw(name run_name run_type repetitions repetition_index threads iterations
                real_time cpu_time time_unit family_index per_family_instance_index bytes_per_second error_occurred
                error_message label);
            for my $b (@{ decode_json($_)->{benchmarks} }) {
                my $case = $b->{name};
                $case =~ s{/(iterations|real_time|manual_time).*$}{};
                for my $k (sort keys %$b) { print "$ENV{SIDE} $case $k $b->{$k}\n" unless $skip{$k} }
            }' "$f" >>"$work/figures"
    done
done
echo "== medians of $reps runs, and the lowest and highest run (wall unless the name says cpu)"
printf '%-24s %-18s %12s %-19s %12s %-19s\n' case figure base '(spread)' head '(spread)'
awk '{ print $2, $3 }' "$work/figures" | sort -u | while read -r name figure; do
    line=$(printf '%-24s %-18s' "$name" "$figure")
    for side in "${sides[@]}"; do
        awk -v s="$side" -v n="$name" -v f="$figure" '$1 == s && $2 == n && $3 == f { print $4 }' "$work/figures" >"$work/values"
        line+=$(printf ' %12.3f %-19s' "$(bench_median "$work/values" '$1')" \
            "$(sort -g "$work/values" | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "(%.2f-%.2f)", lo, hi }')")
    done
    echo "$line"
done

if command -v strace >/dev/null; then
    for side in "${sides[@]}"; do
        echo "== system calls of seven 256 KB OrvoN downloads, $side (both processes; the -CLI loads read files, not sockets)"
        strace -f -c -e trace=recvfrom,sendto,poll,read,write -o "$work/strace.$side" \
            "$root/build/bench-$side/bin/targetconn_bench" --benchmark_filter='Download256K/OrvoNSim' \
            >"$work/strace-run.$side" 2>&1 || true
        # A link that reads a byte a call can run past the client's time-outs when traced.
        grep -q 'ERROR OCCURRED' "$work/strace-run.$side" && echo "   (a download failed under strace: the counts cover the part done)"
        awk '/recvfrom|sendto|poll|total/ { printf "   %-10s %10d calls, %10.0f per download\n", $NF, $4, $4 / 7 }' \
            "$work/strace.$side"
    done
fi
