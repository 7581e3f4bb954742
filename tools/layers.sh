#!/usr/bin/env bash
# Checks the tree's includes against the dependency table of ARCHITECTURE.md
# ("Libraries and what they may use"): a source file of a folder in the table
# may include its own folder and the folders its row names, nothing else of
# the tree, and only rows marked Qt may include Qt headers; a source file in a
# folder the table does not name is reported too. Then the assembler core's
# layers: no include from a layer folder to one listed after it in
# qasm/core/CMakeLists.txt. Tests, fuzz targets and benchmarks may use
# anything. Exit 0 when all holds, 1 otherwise (each finding on a line).
#
#   tools/layers.sh [ROOT]      (ROOT defaults to this tree)
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"
git ls-files -co --exclude-standard -- '*.c' '*.cpp' '*.h' | grep -v '^\(tests\|fuzz\|bench\|build\)/' |
python3 -c '
import os, re, sys

table = {}
qt = set()
on = False
for line in open("ARCHITECTURE.md", encoding="utf-8"):
    if line.startswith("## "):
        on = line.startswith("## Libraries and what they may use")
        continue
    if not on or not line.startswith("| `"):
        continue
    cells = line.split("|")
    folder = re.findall(r"`([^`]*)`", cells[1])[0].rstrip("/")
    table[folder] = [u.rstrip("/") for u in re.findall(r"`([^`]*)`", cells[3])]
    if "Qt" in cells[2]:
        qt.add(folder)
if not table:
    sys.exit("no dependency table found in ARCHITECTURE.md")

def owner(d):
    best = ""
    for f in table:
        if (d == f or d.startswith(f + "/")) and len(f) > len(best):
            best = f
    return best

def within(d, f):
    return d == f or d.startswith(f + "/")

include = re.compile(r"^\s*#\s*include\s*[<\"]([^\">]+)[\">]")
found = False
for path in sys.stdin.read().split():
    here = owner(os.path.dirname(path))
    if not here:
        print(f"{path}: folder {os.path.dirname(path)} is not in the dependency table")
        found = True
        continue
    for line in open(path, encoding="utf-8", errors="replace"):
        m = include.match(line)
        if not m:
            continue
        inc = m.group(1)
        if re.match(r"Q[A-Za-z]", inc):
            if here not in qt:
                print(f"{path}: a plain library includes <{inc}>")
                found = True
            continue
        d = os.path.dirname(inc)
        to = owner(d) if d else ""
        if not to or to == here:
            continue
        if not any(within(d, u) or within(to, u) for u in table[here]):
            print(f"{here} -> {to}: {path} includes {inc}")
            found = True
sys.exit(1 if found else 0)
' || found=1

# The assembler core's layers, bottom first as qasm/core/CMakeLists.txt adds them.
core=qasm/core
order=$(sed -n '/^foreach(_layer/,/)/p' "$core/CMakeLists.txt" | tr -d '()' | sed 's/foreach_layer//' | tr -s ' \n' ' ')
declare -A rank
i=0
for layer in $order; do rank[$layer]=$i; i=$((i + 1)); done
for f in "$core"/*/*.cpp "$core"/*/*.h; do
    rel=${f#"$core"/}
    from=${rel%%/*}
    [ -n "${rank[$from]:-}" ] || continue
    while read -r inc; do
        to=${inc%%/*}
        if [ -n "${rank[$to]:-}" ] && [ "${rank[$to]}" -gt "${rank[$from]}" ]; then
            echo "$from -> $to: $rel includes $inc"
            found=1
        fi
    done < <(grep -o '#include "qasm/core/[a-z]*/[a-z0-9_]*\.h"' "$f" | sed 's|#include "qasm/core/||; s|"||')
done
exit "${found:-0}"
