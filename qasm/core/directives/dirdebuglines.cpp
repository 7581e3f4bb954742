// The source file name and line numbers that a compiler gives for its
// debug information.
#include "qasm/core/state/asmstate.h"
#include "qasm/core/symbols/debuginfo.h"
#include "qasm/core/statement/diroperands.h"
#include "qasm/core/expr/expr.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/object/section.h"
#include "qasm/core/directives/symdirs.h"
#include "qasm/core/interface/module_interface.h"

namespace {

// Only pass 2 makes line numbers. A pass keeps the option bits of the pass
// before, so switching them off in pass 1 would drop the lines of pass 2
// in front of the directive too.
void stopOwnLineNumbers() {
    if (g_asm.pass >= 2) g_asm.optionFlags &= ~kOptDebugLines;
}

}  // namespace

int dirFile(DirStatement&) {
    // A file name keeps its backslashes.
    const std::uint32_t saved = yyflags & kLexNoEscapes;
    yyflags |= kLexNoEscapes;
    yyadvance();
    yyflags = (yyflags & ~kLexNoEscapes) | saved;
    if (yytoken != tokString) return kErrExpectedStringExpression;
    dbgSetFileName(yylval.asPtr<const char>());
    yyadvance();
    // The compiler's debug information replaces the assembler's own.
    g_asm.optionFlags &= ~kOptDebugSym;
    stopOwnLineNumbers();
    return 0;
}

int dirLine(DirStatement&) {
    yyadvance();
    std::int32_t line = 0;
    if (const int e = dirReadAbsolute(&line)) return e;
    if (line <= 0 || line > 0xFFFF) return kErrOperandOutRange;
    std::uint32_t address = g_currentSection ? g_currentSection->location : 0;
    if (yytoken == tokComma) {
        yyadvance();
        ExprValue v{};
        if (expressioneval(&v)) return -1;
        const bool here = v.kind == kRelRelocatable && v.section == g_currentSection;
        if (v.kind == kRelUndefined && g_asm.pass < 2) {
            v.value = 0;  // pass 2 knows it
        } else if (!(v.kind == kRelAbsolute || here) || !exprIsIntegerType(v.type)) {
            return kErrInvalidOperand;
        }
        address = static_cast<std::uint32_t>(v.value);
    }
    stopOwnLineNumbers();
    omfAddLineNumber(static_cast<std::uint32_t>(line), address);
    return 0;
}
