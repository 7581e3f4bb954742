#!/usr/bin/env bash
# Rewrites #include lines that name an assembler-core header by its old flat
# path (qasm/core/<file>.h) to its layer folder, and the arena and name table
# to names/. For branches begun before the core was laid out in folders:
#
#   tools/fix-includes.sh [FILE...]     (default: every .h/.cpp under the tree)
#
# The token codes now live in the module interface header, and so does all a
# module may use of the old qasm/core/machine.h and qasm/core/module.h.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rules='
s|"qasm/core/tokens.h"|"qasm/core/interface/module_interface.h"|
s|"qasm/core/machine.h"|"qasm/core/interface/module_interface.h"|
s|"qasm/core/module.h"|"qasm/core/interface/module_interface.h"|
s|"qasm/core/directives/diroperands.h"|"qasm/core/statement/diroperands.h"|
s|"qasm/core/asmstate.h"|"qasm/core/state/asmstate.h"|
s|"qasm/core/dllentryargs.h"|"qasm/core/state/dllentryargs.h"|
s|"qasm/core/diag.h"|"qasm/core/diag/diag.h"|
s|"qasm/core/lexer.h"|"qasm/core/source/lexer.h"|
s|"qasm/core/source.h"|"qasm/core/source/source.h"|
s|"qasm/core/symbols.h"|"qasm/core/symbols/symbols.h"|
s|"qasm/core/debuginfo.h"|"qasm/core/symbols/debuginfo.h"|
s|"qasm/core/expr.h"|"qasm/core/expr/expr.h"|
s|"qasm/core/exprint.h"|"qasm/core/expr/exprint.h"|
s|"qasm/core/matchers.h"|"qasm/core/matchers/matchers.h"|
s|"qasm/core/section.h"|"qasm/core/object/section.h"|
s|"qasm/core/omfstate.h"|"qasm/core/object/omfstate.h"|
s|"qasm/core/target.h"|"qasm/core/target/target.h"|
s|"qasm/core/derivative.h"|"qasm/core/target/derivative.h"|
s|"qasm/core/directives.h"|"qasm/core/directives/directives.h"|
s|"qasm/core/diroperands.h"|"qasm/core/statement/diroperands.h"|
s|"qasm/core/symdirs.h"|"qasm/core/directives/symdirs.h"|
s|"qasm/core/macros.h"|"qasm/core/macros/macros.h"|
s|"qasm/core/conditional.h"|"qasm/core/conditional/conditional.h"|
s|"qasm/core/structured.h"|"qasm/core/conditional/structured.h"|
s|"qasm/core/structgen.h"|"qasm/core/conditional/structgen.h"|
s|"qasm/core/listing.h"|"qasm/core/listing/listing.h"|
s|"qasm/core/dirlisting.h"|"qasm/core/listing/dirlisting.h"|
s|"qasm/core/output.h"|"qasm/core/output/output.h"|
s|"qasm/core/objfile.h"|"qasm/core/output/objfile.h"|
s|"qasm/core/outfile.h"|"qasm/core/output/outfile.h"|
s|"qasm/core/coffdebug.h"|"qasm/core/output/coffdebug.h"|
s|"qasm/core/passloop.h"|"qasm/core/pass/passloop.h"|
s|"qasm/core/driver.h"|"qasm/core/driver/driver.h"|
s|"qasm/core/arena.h"|"names/arena.h"|
s|"qasm/core/nametable.h"|"names/nametable.h"|
'
if [ "$#" -eq 0 ]; then
    mapfile -t files < <(cd "$root" && git ls-files '*.h' '*.cpp' | sed "s|^|$root/|")
    set -- "${files[@]}"
fi
sed -i -e "$rules" "$@"
