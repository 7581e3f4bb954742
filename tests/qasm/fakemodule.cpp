// A processor module for the tests, built as the DalenA/Mirrix library and as
// the DalenB/DalenC library in the tests' own folder: one plain instruction
// and one relaxable branch, enough to show binding, the request codes and the
// settling of branch sizes. It reaches the core only through the interface
// record, like a real module.
#include "qasm/core/interface/module_interface.h"
#include "qasm/core/object/section.h"

extern "C" {
// What the core asked, for the tests to read.
__attribute__((visibility("default"))) std::int32_t fakeRequests[3];
__attribute__((visibility("default"))) std::int32_t fakeLastModuleType;
// Set by a test: the optimiser grows and shrinks every site in turn and never
// settles, as a faulty module might.
__attribute__((visibility("default"))) std::int32_t fakeNeverSettles;
}

namespace {

MachineInterface* g_mi = nullptr;

enum Pattern : std::uint16_t { kPlain = 1, kBranch = 2 };

// FAKE emits one word 0xFA00 | operand; BRA is 0x80dd short (dd a signed
// word displacement from the next unit) or 0x9000 and the target, long.
InstructionRow g_rows[] = {
    {"BRA", 0x8000, kBranch, 0, 0, 0, 0},
    {"FAKE", 0xFA00, kPlain, 0, 0, 0, 0},
};

bool shortReach(std::int64_t displacement) { return displacement >= -128 && displacement <= 127; }

std::int32_t parse(StatementLabel* label, const InstructionRow* row) {
    MachineInterface& mi = *g_mi;
    mi.omfAccumBegin();
    if (label->kind) mi.symLabelDefine(SymbolKey{label->kind == 263 ? 5u : label->kind == 267 ? 3u : label->kind == 269 ? 0u : 4u, label->name});
    mi.yyadvance();
    std::int32_t result = 0;
    if (row->pattern == kPlain) {
        std::int32_t operand = 0;
        if (*mi.token != 280) result = mi.MatchAbsInt(&operand);
        mi.omfEmitWord(row->opcode | (operand & 0xFF));
    } else {
        const std::uint32_t site = (*mi.currentSection)->location;
        if (mi.passWords->pass < 2) {
            ExprNode* tree = mi.exprTreeArith(1);
            if (tree) mi.omfMarkBranch(tree);
            mi.omfEmitWord(0x8000);
        } else {
            ExprValue target{};
            if (mi.expressioneval(&target) != 0) {
                mi.omfEmitWord(0x8000);
            } else {
                const std::int64_t displacement = static_cast<std::int64_t>(target.value) - (site + 1);
                if (shortReach(displacement)) {
                    mi.omfEmitWord(0x8000 | (displacement & 0xFF));
                } else {
                    mi.omfEmitWord(0x9000);
                    mi.omfEmitWord(target.value & 0xFFFF);
                }
            }
        }
    }
    mi.omfAccumEnd();
    return result;
}

// Grows a short branch whose target is out of reach by one unit; a long
// branch never shrinks, so it is settled.
std::int32_t optimise(BranchSite* site, ExprValue* target, std::int32_t* settled) {
    if (fakeNeverSettles) {
        site->moduleValue2 ^= 1;
        return site->moduleValue2 ? 1 : -1;
    }
    if (site->moduleValue1 == 1) {
        *settled = 1;
        return 0;
    }
    const std::int64_t displacement = static_cast<std::int64_t>(target->value) - (site->location + 1);
    if (shortReach(displacement)) return 0;
    site->moduleValue1 = 1;
    *settled = 1;
    return 1;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::int32_t miEntryDalenA(std::int32_t request, MachineInterface* mi) {
    g_mi = mi;
    if (request >= 0 && request < 3) ++fakeRequests[request];
    if (request != 0) return 0;
    ProcessorDescriptor* d = mi->descriptor;
    fakeLastModuleType = d->moduleType;
    d->instructions = g_rows;
    d->instructionCount = 2;
    d->parse = parse;
    d->branchOptimiser = optimise;
    d->fillValue = 0x1234;
    return 0;
}

__attribute__((visibility("default"))) std::int32_t miEntryMirrix(std::int32_t request, MachineInterface* mi) {
    return miEntryDalenA(request, mi);
}

__attribute__((visibility("default"))) std::int32_t miEntryDalenB(std::int32_t request, MachineInterface* mi) {
    return miEntryDalenA(request, mi);
}

__attribute__((visibility("default"))) std::int32_t miEntryDalenC(std::int32_t request, MachineInterface* mi) {
    return miEntryDalenA(request, mi);
}
}
