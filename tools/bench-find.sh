#!/usr/bin/env bash
# Find in Files against grep: a generated tree of 10,000 files (about 100 MB
# in 100 folders, a hit every 500 lines) is searched for one text by
# `grep -rnF` and by the IDE's search as its worker runs it (lowest priority,
# output through the output bar's queue to a stand-in user-interface thread).
# Both must report the same number of matching lines; printed are the median
# wall times of three warm runs, their ratio, and the longest turn the
# stand-in spent on the search's output.
# Usage: tools/bench-find.sh [work folder] (default: a temporary folder)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="${1:-}"
if [ -z "$work" ]; then
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
driver="$work/find_in_files_driver"
${CXX:-c++} -std=c++20 -O2 -DNDEBUG -pthread -I"$root" -o "$driver" \
    "$root/bench/find_in_files_driver.cpp" "$root/ide/shell/find_in_files.cpp" "$root/ide/shell/output_bar.cpp" \
    "$root/ide/shell/output_lines.cpp" "$root/ide/project/error.cpp" "$root/ide/res/strings.cpp"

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

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
now() { date +%s.%N; }

grep_times=()
for i in 1 2 3; do
    s=$(now); grep_hits=$(grep -rnF --include='*.c' needle_token "$tree" | wc -l); e=$(now)
    grep_times+=("$(echo "$s $e" | awk '{print $2 - $1}')")
done
find_times=(); turns=()
for i in 1 2 3; do
    read -r _ find_hits _ t _ turn _ _ < <("$driver" "$tree" needle_token '*.c')
    find_times+=("$t"); turns+=("$turn")
done
g=$(printf '%s\n' "${grep_times[@]}" | median)
f=$(printf '%s\n' "${find_times[@]}" | median)
worst=$(printf '%s\n' "${turns[@]}" | sort -n | tail -1)
echo "grep -rnF: $grep_hits lines, $g s"
echo "find in files: $find_hits lines, $f s, longest UI turn $worst ms"
echo "$f $g" | awk '{printf "ratio %.2f (limit 2)\n", $1 / $2}'
[ "$grep_hits" = "$find_hits" ] || { echo "different hits" >&2; exit 1; }
