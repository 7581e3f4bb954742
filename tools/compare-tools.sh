#!/usr/bin/env bash
# Runs the linker and the listing tool of two commits over the same inputs
# and compares everything each run writes: load files, symbol file, map,
# listing, messages and exit code.
#
#   tools/compare-tools.sh [BASE [HEAD]]
#
# BASE defaults to main, HEAD to the work tree as it stands. Inputs: every
# object and library of the linker's fuzz corpus, linked alone and all of
# them with each command file of that corpus; the samples assembled (as
# objects, and as hex files for the listing tool) for the processors they
# are written for; generated modules (200 of 100 routines); 64 KiB of random
# bytes. Each hex file is listed through every disassembler module, as bytes,
# as words and in the long-address mode. Builds land in build/compare-tools/.
# Exit 0 when every output is identical, 1 otherwise.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
base="${1:-main}"
head="${2:-}"
work="$root/build/compare-tools"
mkdir -p "$work"
modules=(qdisorvon qdisorvob qdisorvod qdisvelk qdisdalena qdispavok)

build() {  # side, commit (empty: the work tree)
    local side="$1" rev="$2" src="$root"
    if [ -n "$rev" ]; then
        src="$work/$side-src"
        rm -rf "$src" && mkdir -p "$src"
        git -C "$root" archive "$rev" | tar -x -C "$src"
    fi
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    if ! grep -qs "CMAKE_HOME_DIRECTORY:INTERNAL=$src\$" "$work/$side/CMakeCache.txt"; then
        rm -rf "${work:?}/$side"
    fi
    cmake -S "$src" -B "$work/$side" -DCMAKE_BUILD_TYPE=Release -DNV_TESTS=OFF -DNV_BENCH=ON "${launcher[@]}" >/dev/null
    # The input generator is the head's (the base may predate it).
    local extra=()
    [ "$side" = head ] && extra=(qlink_inputs)
    cmake --build "$work/$side" -j"${JOBS:-2}" --target qasm qlink qdislist "${modules[@]}" "${extra[@]}" >/dev/null
}
echo "== building $base"
build base "$base"
echo "== building ${head:-the work tree}"
build head "$head"

# The inputs, made once with the head's tools.
in="$work/inputs"
rm -rf "$in" && mkdir -p "$in/link" "$in/hex"
cp "$root"/fuzz/corpus-qlink_obj_fuzz/* "$root"/fuzz/corpus-qlink_cmd_fuzz/* "$in/link/"
cp "$root"/samples/velk/bcdsum.hex "$in/hex/"
asm="$work/head/bin/qasm"
for pair in counter.s:OrvoN dalenloop.s:DalenA orvodsum.s:OrvoD scale.s:OrvoB velkplus.s:VelkPlus \
    velk/bcdsum.s:Velk library/main.s:OrvoB library/blink.s:OrvoB library/delay.s:OrvoB; do
    s="${pair%%:*}" p="${pair##*:}" name="$(basename "${pair%%:*}" .s)"
    d="$in/asm-$name"
    mkdir -p "$d"
    cp -r "$root/samples/$(dirname "$s")"/. "$d/"
    (cd "$d" && "$asm" "-p$p" -o "$(basename "$s")" >/dev/null 2>&1 && cp "$name.o" "$in/link/s-$name.o") || true
    (cd "$d" && "$asm" "-p$p" -a "$(basename "$s")" >/dev/null 2>&1 && cp "$name.hex" "$in/hex/s-$name.hex" 2>/dev/null) || true
done
"$work/head/bin/qlink_inputs" "$in/gen" 200 100
perl -e 'srand(7); for (my $at = 0; $at < 65536; $at += 16) {
    my @r = (16, ($at >> 8) & 0xFF, $at & 0xFF, 0, map { int(rand(256)) } 1 .. 16);
    my $s = 0; $s += $_ for @r;
    printf ":%s%02X\n", join("", map { sprintf "%02X", $_ } @r), (-$s) & 0xFF } print ":00000001FF\n"' >"$in/hex/random.hex"

# Masks dates: the map's page headers and its date line, the time stamp at
# bytes 4-7 of an absolute object.
mask() {
    case "$1" in
    *.ld) perl -0777 -pi -e 'substr($_, 4, 4) = "\0\0\0\0" if length($_) >= 8' "$1" ;;
    *.map) perl -pi -e 's/\d\d-[A-Z][a-z][a-z]-\d\d\s+\d\d:\d\d:\d\d/<date>/g; s/^Date:.*/Date: <date>/' "$1" ;;
    esac
}

out="$work/out"
rm -rf "$out"
runs=0
run() {  # side, tag, folder, command...
    local side="$1" tag="$2" dir="$3"
    shift 3
    local run="$work/run"
    rm -rf "$run" && mkdir -p "$run" && cp -r "$dir"/. "$run/"
    set +e
    (cd "$run" && "$@" >stdout.txt 2>stderr.txt)
    echo "exit $?" >"$run/exit.txt"
    set -e
    mkdir -p "$out/$side/$tag"
    (cd "$dir" && find . -type f -exec md5sum {} +) | sort >"$run.before"
    (cd "$run" && find . -type f -exec md5sum {} +) | sort | comm -13 "$run.before" - | while read -r _ f; do
        cp "$run/$f" "$out/$side/$tag/"
        mask "$out/$side/$tag/$(basename "$f")"
    done
    [ "$side" = base ] && runs=$((runs + 1))
    return 0
}
for side in base head; do
    bin="$work/$side/bin"
    for f in "$in"/link/*.o "$in"/link/*.lib; do
        n="$(basename "$f")"
        run "$side" "link-$n" "$in/link" "$bin/qlink" -A -g -m out.map -o out "$n"
        run "$side" "link-r-$n" "$in/link" "$bin/qlink" -a -r -w out.lnk "$n"
    done
    for c in "$in"/link/*.lnk; do
        n="$(basename "$c")"
        run "$side" "link-all-$n" "$in/link" "$bin/qlink" -A -g -m out.map -o out "$n" \
            $(cd "$in/link" && ls ./*.o ./*.lib)
    done
    run "$side" "link-sample" "$in/asm-counter" "$bin/qlink" counter.lnk
    run "$side" "link-library" "$in/asm-main" "$bin/qlink" -a -g -m main.map -o main main.o "$in/link/s-blink.o" "$in/link/s-delay.o"
    run "$side" "link-gen" "$in/gen" "$bin/qlink" -q -A -r -g -m out.map -o out range.lnk objects.lnk
    for h in "$in"/hex/*.hex; do
        n="$(basename "$h")"
        for m in "${modules[@]}"; do
            for v in "" -w -adl; do
                run "$side" "list-$n-$m$v" "$in/hex" "$bin/qdislist" $v "$bin/$m.so" "$n"
            done
        done
    done
done
rm -rf "$work/run" "$work/run.before"

files=$(find "$out/base" -type f | wc -l)
if diff -r "$out/base" "$out/head" >"$work/diff.txt"; then
    echo "== identical: $runs runs, $files output files each side"
    exit 0
fi
echo "== DIFFERENT ($runs runs); see $work/diff.txt" >&2
grep -E '^(Only in|Files|diff)' "$work/diff.txt" | head -40 >&2
exit 1
