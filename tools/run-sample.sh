#!/usr/bin/env bash
# Builds every tool in build/release/ and runs the bundled samples with them.
# The first call configures build/release/ and builds every deliverable (not
# the tests), showing the build's progress; later calls build only what
# changed, and nothing when nothing did. It also copies the sample web page
# to build/release/web/ for pagegen.
# Without arguments: qasm -pOrvoN samples/counter.s into build/release/counter.o,
# then qlink samples/counter.lnk there (load files, symbol file and map), and
# the map's summary, then runs the linked hex file in OrvoNSim to the
# program's halt and prints its total. With --library: the sample of samples/library/, two
# routines put into a library by qlib and linked with the main module.
# With other arguments: qasm with those arguments, run in samples/
# (e.g. tools/run-sample.sh -pTolq -o tolqsum.s). JOBS sets the build's
# parallel jobs (default: the processors this process may use).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
build=build/release

# Configured once: again only when the folder is missing or was configured
# otherwise (tests on, another build type). A change to the build files is
# picked up by the build step itself.
if ! grep -qs '^NV_TESTS:BOOL=OFF$' "$build/CMakeCache.txt" ||
    ! grep -qs '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt"; then
    args=(-DCMAKE_BUILD_TYPE=Release -DNV_TESTS=OFF)
    if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null; then
        args+=(-G Ninja)
    fi
    if command -v ccache >/dev/null; then
        args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    echo "== configuring $build"
    cmake -S . -B "$build" "${args[@]}" >/dev/null
fi
echo "== building the tools in $build/bin"
cmake --build "$build" -j"${JOBS:-$(nproc)}"
mkdir -p "$build/web"
cp -p samples/web/* "$build/web/"
bin="$(pwd)/$build/bin"

run() {
    echo "\$ $*"
    set +e
    "$bin/$@"
    local code=$?
    set -e
    echo "exit code: $code"
    return $code
}

# The map's summary: where each space and section went.
summary() {
    sed -n '/^SPACE ALLOCATION:/,/^SEGMENTS WITHIN MODULES:/p' "$1" | grep -v '^SEGMENTS WITHIN MODULES:' | grep -v $'^\f'
}

if [ "${1:-}" = "--library" ]; then
    out=build/release/library
    mkdir -p "$out"
    cp samples/library/*.s "$out"
    cd "$out"
    for source in main blink delay; do run qasm -pOrvoB -o "$source.s"; done
    rm -f util.lib
    run qlib -a util.lib blink.o delay.o
    run qlib -t util.lib
    run qlink -q -a -g -m blink.map -o blink main.o util.lib
    summary blink.map
    echo "outputs: $out/blink.hex, blink.sym, blink.map"
    exit 0
fi

if [ "$#" -gt 0 ]; then
    cd samples
    run qasm "$@"
    exit $?
fi

rm -f build/release/counter.o build/release/counter.hex build/release/counter.ld
cd samples
run qasm -pOrvoN -l../build/release/counter.lst -o../build/release/counter.o counter.s
cd ../build/release
echo "object: build/release/counter.o, $(wc -c <counter.o) bytes"
run qlink ../../samples/counter.lnk
summary counter.map
echo "outputs: build/release/counter.hex, counter.ld, counter.sym, counter.map"

# Run the linked program in the simulator: the ADL mode the sample is written
# for (bit 5 of SR, as a new project's reset sets it), a breakpoint where it
# halts (the listing's offset of `done` plus where the linker put .text), run,
# show DE.
text_base=$(awk '$1 == ".text" && $2 == "relocatable" {print $3; exit}' counter.map)
done_offset=$(awk '$NF == "done:" {print $1; exit}' counter.lst)
printf 'w "SR" 0x20\nb 0x%X\ng\np "DE"\nx\n' $((16#$text_base + 16#$done_offset)) >counter.sim
echo "\$ OrvoNSim -CLI counter.hex counter.sim   (ADL mode, break at done, run, show the total in DE)"
"$bin/OrvoNSim" -CLI counter.hex counter.sim
