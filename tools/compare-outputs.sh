#!/usr/bin/env bash
# Assembles every test fixture, sample and fuzz seed with the console
# assembler of two commits and compares everything each run writes: object,
# load files, symbol file, listing, messages and exit code. Dates are masked:
# the listing's page-header date and the object header's time stamp.
#
#   tools/compare-outputs.sh [BASE [HEAD]]
#
# BASE defaults to the last commit before the assembler core was laid out in
# layer folders; HEAD defaults to the work tree as it stands (uncommitted
# changes included). Builds land in build/compare/. Exit 0 when every output
# is identical, 1 otherwise (the differing files are listed). JOBS sets the
# build's parallel jobs (default 4); PROCESSORS the targets each input is
# assembled for (default "OrvoB OrvoN"); VARIANTS the option sets, separated
# by ";" (default "-l -t -x -r -g;-l -t -x -r -a -g"); EXTRA_INPUTS more
# source files (paths from the tree's root, separated by spaces).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
base="${1:-49587e8}"
head="${2:-}"
work="$root/build/compare"
mkdir -p "$work"
cd "$root"

# Builds the console assembler of a commit (or of the work tree) into $work/$1.
build() {
    local side="$1" rev="$2" src
    if [ -n "$rev" ]; then
        src="$work/$side-src"
        rm -rf "$src"
        mkdir -p "$src"
        git archive "$rev" | tar -x -C "$src"
    else
        src="$root"
    fi
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # A build folder made from another source folder is started afresh.
    if ! grep -qs "CMAKE_HOME_DIRECTORY:INTERNAL=$src\$" "$work/$side/CMakeCache.txt"; then
        rm -rf "${work:?}/$side"
    fi
    cmake -S "$src" -B "$work/$side" -DCMAKE_BUILD_TYPE=Release -DNV_TESTS=OFF "${launcher[@]}" >/dev/null
    cmake --build "$work/$side" --target qasm -j"${JOBS:-4}" >/dev/null
}

echo "== building $base"
build base "$base"
echo "== building ${head:-the work tree}"
build head "$head"

# Each input is assembled in a folder of the same name on both sides, with
# the files beside it (include files), so paths in the outputs agree.
inputs=(tests/qasm/fixtures/whole/main.s samples/*.s fuzz/corpus/*.asm fuzz/crashes/*.asm)
read -r -a extra <<<"${EXTRA_INPUTS:-}"
inputs+=("${extra[@]}")
IFS=';' read -r -a variants <<<"${VARIANTS:--l -t -x -r -g;-l -t -x -r -a -g}"
read -r -a processors <<<"${PROCESSORS:-OrvoB OrvoN}"

# Masks dates: the listing's "DD-MMM-YY    HH:MM:SS" and the time stamp at
# bytes 4-7 of an object file header.
mask() {
    case "$1" in
    *.o | *.obj) perl -0777 -pi -e 'substr($_, 4, 4) = "\0\0\0\0" if length($_) >= 8' "$1" ;;
    esac
    perl -0777 -pi -e 's/\d\d-[A-Z][a-z][a-z]-\d\d    \d\d:\d\d:\d\d/<date>/g' "$1"
}

out="$work/out"
rm -rf "$out"
run="$work/run"
count=0
for side in base head; do
    for input in "${inputs[@]}"; do
        [ -f "$input" ] || continue
        for p in "${processors[@]}"; do
            for v in "${variants[@]}"; do
                tag="$(echo "$input" | tr '/' '_')_${p}_$(echo "$v" | tr -d ' -')"
                rm -rf "$run"
                mkdir -p "$run"
                cp -r "$(dirname "$input")"/. "$run"/
                set +e
                (cd "$run" && "$work/$side/bin/qasm" "-p$p" $v "$(basename "$input")" >stdout.txt 2>stderr.txt)
                echo "exit $?" >"$run/exit.txt"
                set -e
                mkdir -p "$out/$side/$tag"
                # What the run wrote: files new or changed (a fixture may
                # hold an expected output of the same name).
                (cd "$(dirname "$input")" && find . -type f -exec md5sum {} +) | sort >"$run.before"
                (cd "$run" && find . -type f -exec md5sum {} +) | sort | comm -13 "$run.before" - | while read -r _ f; do
                    cp "$run/$f" "$out/$side/$tag/"
                    mask "$out/$side/$tag/$(basename "$f")"
                done
                [ "$side" = base ] && count=$((count + 1))
            done
        done
    done
done
rm -rf "$run" "$run.before"

files=$(find "$out/base" -type f | wc -l)
if diff -r "$out/base" "$out/head" >"$work/diff.txt"; then
    echo "== identical: $count runs, $files output files each side"
    exit 0
fi
echo "== DIFFERENT ($count runs); see $work/diff.txt" >&2
grep -E '^(Only in|Files|diff)' "$work/diff.txt" | head -40 >&2
exit 1
