#!/usr/bin/env bash
# Find in Files against grep: a generated tree of 10,000 files (about 100 MB
# in 100 folders, a hit every 500 lines) is searched for one text by
# `grep -rnF` and by the IDE's search as its worker runs it (lowest priority,
# output through the output bar's queue to a stand-in user-interface thread).
# Both must report the same number of matching lines. The runs alternate
# (grep, find, grep, find, ...) so that both see the same load; printed are,
# per side, the median CPU time (user + system) and the median wall time,
# their ratios, the longest turn the stand-in spent on the search's output,
# and the machine's load.
# Usage: tools/bench-find.sh [work folder] [runs per side] (default: a temporary folder, 7)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="${1:-}"
runs="${2:-7}"
if [ -z "$work" ]; then
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
driver="$work/find_in_files_driver"
${CXX:-c++} -std=c++20 -O2 -DNDEBUG -pthread -I"$root" -o "$driver" \
    "$root/bench/find_in_files_driver.cpp" "$root/ide/shell/find_in_files.cpp" "$root/ide/shell/output_bar.cpp" \
    "$root/ide/shell/output_lines.cpp" "$root/ide/project/error.cpp" "$root/ide/res/strings.cpp" \
    "$root/platform/regular_file.cpp"

tree="$work/tree"
if [ ! -d "$tree" ]; then
    python3 - "$tree" <<'PY'
import os, sys
root = sys.argv[1]
line = "    ld a,(ix+4) ; move the next byte into the accumulator   \n"
for d in range(100):
    folder = os.path.join(root, "dir%03d" % d)
    os.makedirs(folder)
    for f in range(100):
        n = d * 100 + f
        rows = []
        for i in range(170):
            if (n * 170 + i) % 500 == 0:
                rows.append("    call needle_token ; found here\n")
            else:
                rows.append(line)
        with open(os.path.join(folder, "file%05d.c" % n), "w") as out:
            out.write("".join(rows))
PY
fi
du -sh "$tree" | awk '{print "tree " $1 ", " '"$(find "$tree" -type f | wc -l)"' " files"}'
cat "$tree"/*/* > /dev/null  # warm the page cache

median() { sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
# Runs a command with its output in a file (grep stops at the first hit when
# writing to /dev/null); prints "cpu wall" in seconds.
timed() {
    local out=$1
    shift
    local TIMEFORMAT='%U %S %R' t
    t=$({ time "$@" > "$out"; } 2>&1)
    echo "$t" | tail -1 | awk '{printf "%.3f %.3f\n", $1 + $2, $3}'
}

echo "load before: $(uptime)"
grep_cpu=(); grep_wall=(); find_cpu=(); find_wall=(); turns=()
for ((i = 0; i < runs; i++)); do
    read -r c w < <(timed "$work/grep.out" grep -rnF --include='*.c' needle_token "$tree")
    grep_cpu+=("$c"); grep_wall+=("$w")
    read -r c w < <(timed "$work/find.out" "$driver" "$tree" needle_token '*.c')
    find_cpu+=("$c"); find_wall+=("$w")
    read -r _ _ _ _ _ turn _ _ < "$work/find.out"
    turns+=("$turn")
done
echo "load after:  $(uptime)"
grep_hits=$(wc -l < "$work/grep.out")
read -r _ find_hits _ < "$work/find.out"
gc=$(printf '%s\n' "${grep_cpu[@]}" | median); gw=$(printf '%s\n' "${grep_wall[@]}" | median)
fc=$(printf '%s\n' "${find_cpu[@]}" | median); fw=$(printf '%s\n' "${find_wall[@]}" | median)
worst=$(printf '%s\n' "${turns[@]}" | sort -g | tail -1)
echo "runs per side: $runs, interleaved"
echo "grep -rnF:     $grep_hits lines, CPU $gc s, wall $gw s (CPU runs: ${grep_cpu[*]})"
echo "find in files: $find_hits lines, CPU $fc s, wall $fw s (CPU runs: ${find_cpu[*]}), longest UI turn $worst ms"
echo "$fc $gc" | awk '{printf "CPU ratio %.2f (goal 1.2)\n", $1 / $2}'
echo "$fw $gw" | awk '{printf "wall ratio %.2f\n", $1 / $2}'
[ "$grep_hits" = "$find_hits" ] || { echo "different hits" >&2; exit 1; }
