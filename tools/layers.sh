#!/usr/bin/env bash
# Lists the includes in the assembler core that run upward: from a layer
# folder to one listed after it in qasm/core/CMakeLists.txt (the layers'
# order, bottom first). Exit 0 when there are none, 1 otherwise.
set -euo pipefail
core="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/qasm/core"
order=$(sed -n '/^foreach(_layer/,/)/p' "$core/CMakeLists.txt" | tr -d '()' | sed 's/foreach_layer//' | tr -s ' \n' ' ')
declare -A rank
i=0
for layer in $order; do rank[$layer]=$i; i=$((i + 1)); done
cd "$core"
found=0
for f in */*.cpp */*.h; do
    from=${f%%/*}
    [ -n "${rank[$from]:-}" ] || continue
    while read -r inc; do
        to=${inc%%/*}
        if [ -n "${rank[$to]:-}" ] && [ "${rank[$to]}" -gt "${rank[$from]}" ]; then
            echo "$from -> $to: $f includes $inc"
            found=1
        fi
    done < <(grep -o '#include "qasm/core/[a-z]*/[a-z0-9_]*\.h"' "$f" | sed 's|#include "qasm/core/||; s|"||')
done
exit $found
