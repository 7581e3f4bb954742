// The frame every directive statement runs in: its label, its object code
// (the units it emits, held in pass 2 to what pass 1 emitted) and the reports
// at its end.
#include "qasm/core/statement/statement.h"

#include "qasm/core/diag/diag.h"
#include "qasm/core/object/section.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/statement/diroperands.h"
#include "qasm/core/symbols/symbols.h"
#include "qasm/core/target/target.h"
#include "qasm/core/state/passrecord.h"

void (*g_dirValueLine)(const SymbolRecord* symbol) = nullptr;

namespace {

// The object code of the statement being run.
struct StatementCode {
    bool open;               // accumulating
    SectionRecord* section;  // where the code went
    std::uint32_t units;     // emitted by this statement
    std::uint32_t limit;     // pass 2: what pass 1 emitted
    bool overrun;            // pass 2 tried to emit more
};
StatementCode g_code;
// Units each emitting statement gave in pass 1, by statement number.
StatementRecord<std::uint32_t> g_pass1Units;

// Pass 2: brings the statement to its pass-1 size. A difference without an
// error of its own is reported as a phase error.
void settleCode(int error) {
    if (g_asm.pass < 2 || !g_code.section || g_code.section != g_currentSection) return;
    const std::uint32_t end = g_currentSection->location;
    if ((g_code.overrun || g_code.units < g_code.limit) && error == 0)
        asmError(kErrPhaseErrorBetweenPasses, end - g_code.units + g_code.limit, g_code.overrun ? end + 1 : end);
    if (g_code.units < g_code.limit) {
        dirEmitUnit(0);
        dirRepeatUnits(1, g_code.limit - g_code.units);
    }
}

}  // namespace

std::uint32_t dirUnitWidth() {
    const std::uint32_t unit = g_currentSection ? g_currentSection->unitWidth : 1;
    return unit == 2 || unit == 4 ? unit : 1;
}

bool dirLittleEndian() { return (asmHeaderFlags() & kHeaderLittleEndianRelocs) != 0; }

void dirBeginCode() {
    if (g_code.open) return;
    omfAccumBegin();
    g_code.open = true;
    g_code.section = g_currentSection;
}

void dirEndCode() {
    if (!g_code.open) return;
    omfAccumEnd();
    g_code.open = false;
}

void dirEmitUnit(std::uint32_t value) {
    dirBeginCode();
    if (g_asm.pass >= 2 && g_code.units >= g_code.limit) {
        g_code.overrun = true;
        return;
    }
    switch (dirUnitWidth()) {
    case 2: omfEmitWord(static_cast<std::int32_t>(value)); break;
    case 4: omfEmitLong(static_cast<std::int32_t>(value)); break;
    default: omfEmitByte(static_cast<std::int32_t>(value)); break;
    }
    ++g_code.units;
}

void dirRepeatUnits(std::uint32_t units, std::uint32_t times) {
    if (units == 0 || times == 0) return;
    dirBeginCode();
    if (g_asm.pass >= 2 && static_cast<std::uint64_t>(units) * times > g_code.limit - g_code.units) {
        g_code.overrun = true;
        times = (g_code.limit - g_code.units) / units;
    }
    omfRepeatUnits(units, times);
    g_code.units += units * times;
}

void dirDefineLabel(DirStatement& st) {
    if (st.labelKind) symLabelDefine(SymbolKey{dirLabelSpace(st.labelKind), st.labelName});
    st.labelUsed = true;
}

void dirDefineLabelTyped(DirStatement& st, std::uint16_t debugType, std::uint16_t elementKind) {
    if (st.labelKind) symDefineTyped(SymbolKey{dirLabelSpace(st.labelKind), st.labelName}, debugType, elementKind);
    st.labelUsed = true;
}

void dirRunStatement(std::int32_t labelKind, const char* labelName, const DirectiveRow* row, DirHandler handler) {
    DirStatement st{labelKind, labelName, row, false};
    g_code = StatementCode{false, nullptr, 0, 0, false};
    if (g_asm.pass >= 2) {
        const std::uint32_t* units = g_pass1Units.find(g_asm.statements);
        g_code.limit = units ? *units : 0;
    }
    const int error = handler(st);
    settleCode(error);
    dirEndCode();
    if (g_asm.pass < 2 && g_code.units) g_pass1Units.set(g_asm.statements, g_code.units);
    if (st.labelKind && !st.labelUsed) asmWarning(kWarnExtraneousLabelDiscarded);
    if (error)
        asmError(error);
    else if (yytoken != tokEos && yytoken != tokEnd)
        asmWarning(kWarnExtraCharactersSourceStatement);
}

void dirFrameReset() {
    g_pass1Units.clear();
    g_code = StatementCode{};
}
