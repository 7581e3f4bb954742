#!/usr/bin/env bash
# Builds the tools and assembles the bundled sample.
# Without arguments: qasm -pOrvoN samples/counter.s, the object going to
# build/release/counter.o. With arguments: qasm with those arguments, run in
# samples/ (e.g. tools/run-sample.sh -pOrvoB -ofile.o file.s).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DNV_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target qasm qlib OrvoNSim >/dev/null
object=../build/release/counter.o
if [ "$#" -gt 0 ]; then
    args=("$@")
else
    rm -f "build/release/counter.o"
    args=(-pOrvoN "-o$object" counter.s)
fi
cd samples
echo "\$ qasm ${args[*]}"
set +e
../build/release/bin/qasm "${args[@]}"
code=$?
set -e
echo "qasm exit code: $code"
if [ "$#" -eq 0 ] && [ -f "$object" ]; then
    echo "object: build/release/counter.o, $(wc -c <"$object") bytes"
fi
if [ "$#" -eq 0 ] && [ "$code" -eq 0 ]; then
    # The same program as a hex load file, run in the simulator to its halt at `done`.
    out=../build/release
    ../build/release/bin/qasm -pOrvoN -a -l "-o$out/counter.hex" counter.s >/dev/null
    done_at=$(awk '$NF == "done:" {print $1; exit}' "$out/counter.lst")
    printf 'b 0x%s\ng\np "DE"\nx\n' "$done_at" >"$out/counter.sim"
    echo "\$ OrvoNSim -CLI counter.hex counter.sim   (break at done, run, show the total in DE)"
    ../build/release/bin/OrvoNSim -CLI "$out/counter.hex" "$out/counter.sim"
fi
exit $code
