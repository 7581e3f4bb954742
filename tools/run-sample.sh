#!/usr/bin/env bash
# Builds the tools and assembles the bundled sample.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DNV_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" >/dev/null
cd samples
set +e
../build/release/bin/qasm "${@:-counter.s}"
code=$?
echo "qasm exit code: $code"
exit $code
