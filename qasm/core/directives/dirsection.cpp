// Section, origin, alignment, target and vector directives.
#include <strings.h>

#include <cstdint>
#include <string>

#include "qasm/core/state/asmstate.h"
#include "qasm/core/state/tablesearch.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/directives/directives.h"
#include "qasm/core/statement/diroperands.h"
#include "qasm/core/expr/expr.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/matchers/matchers.h"
#include "qasm/core/module/module.h"
#include "coff/spaces.h"
#include "names/nametable.h"
#include "qasm/core/object/section.h"
#include "qasm/core/symbols/symbols.h"
#include "qasm/core/target/target.h"
#include "qasm/core/interface/module_interface.h"

namespace {

bool pass2() { return g_asm.pass >= 2; }

std::uint32_t definedThisPass() { return pass2() ? kSymDefined2 : kSymDefined1; }

// Makes a section current; a section of another instruction set gets its
// module's tables.
void switchTo(SectionRecord* s) {
    g_currentSection = s;
    if (s->moduleType > 0 && s->moduleType != g_descriptor.moduleType) miFillDescriptor(s->moduleType);
}

// A section named by a directive is defined in this pass from here on, so
// that `.section` sees the same sections at the same statements in both
// passes.
SectionRecord* namedSection(SymbolRecord* symbol) {
    if (!symbol || !symbol->section) return nullptr;
    symbol->flags |= definedThisPass();
    return symbol->section;
}

// A section operand: the section it names, made when new. 0, an error
// number, or -1 when the name is no section (reported).
int readSection(SectionRecord** section) {
    SymbolRecord* symbol = nullptr;
    if (const int e = MatchSectionName(&symbol)) return e;
    *section = namedSection(symbol);
    if (!*section) {
        asmError(kErrSymbolNotControlSectionName, symbol ? symbol->name : "");
        return -1;
    }
    return 0;
}

bool powerOfTwo(std::uint32_t n) { return n && (n & (n - 1)) == 0; }

// ", size [, blocking]" of .bss and .usect.
int readSizeAndBlocking(std::int32_t* size, std::int32_t* blocking) {
    if (const int e = MatchComma()) return e;
    if (const int e = dirReadAbsolute(size)) return e;
    if (*size < 0) return kErrOperandOutRange;
    *blocking = 0;
    if (yytoken == tokComma) {
        yyadvance();
        if (const int e = dirReadAbsolute(blocking)) return e;
    }
    return 0;
}

// In `s`: move to the next 128-unit block when blocking asks for it and the
// object would cross one, run `define` at the location, reserve `size`
// units, and return to the previous section.
template <typename F>
int reserveIn(SectionRecord* s, std::int32_t size, std::int32_t blocking, F define) {
    SectionRecord* previous = g_currentSection;
    switchTo(s);
    const std::uint32_t at = s->location;
    int error = 0;
    if (blocking && (at % 128) + static_cast<std::uint32_t>(size) > 128)
        omfSetLocation((at / 128 + 1) * 128, 0);
    define();
    if (static_cast<std::uint32_t>(size) > 0xFFFFFFFFu - s->location)
        error = 73;
    else if (size)
        omfReserve(static_cast<std::uint32_t>(size));
    if (previous) switchTo(previous);
    return error;
}

// "[=] name" of .cpu and .target; a name followed directly by "+" keeps it
// (Velk+).
int targetOperand(std::string* name) {
    std::int16_t kind = 0;
    const char* word = dirReadName(&kind);
    if (!word && yytoken == tokAssign) word = dirReadName(&kind);
    if (!word || kind != tokName) return kErrInvalidOperand;
    *name = word;
    yyadvance();
    if (yytoken == tokPlus) {
        *name += '+';
        yyadvance();
    }
    return 0;
}

// A name to be made (a section's for `.define`, a symbol's for `.bss`): a
// plain name (a local or scoped one is error 22) and, for a section, none
// the object writer keeps; the token after it is current. 0, 58, or -1 when
// reported.
int readNewName(const char** name, bool section) {
    std::int16_t kind = 0;
    *name = dirReadName(&kind);
    if (!*name) return kErrInvalidOperand;
    if (section && omfRefuseBookkeepingName(*name)) return -1;
    if (kind != tokName) {
        asmError(kErrLocalSymbolCannotMadePublic, *name);
        return -1;
    }
    yyadvance();
    return 0;
}

}  // namespace

int dirText(DirStatement& st) {
    yyadvance();
    const char* name = st.row->number == kDirData ? ".data" : ".text";
    SectionRecord* s = omfFindSection(name, 1);
    if (!s) {
        asmError(kErrSymbolNotControlSectionName, name);
        return -1;
    }
    switchTo(s);
    return 0;
}

int dirBss(DirStatement& st) {
    const char* name = nullptr;
    if (const int e = readNewName(&name, false)) return e;
    std::int32_t size = 0, blocking = 0;
    if (const int e = readSizeAndBlocking(&size, &blocking)) return e;
    SectionRecord* bss = omfFindSection(".bss", 1);
    if (!bss) {
        asmError(kErrSymbolNotControlSectionName, ".bss");
        return -1;
    }
    return reserveIn(bss, size, blocking, [&] {
        dirDefineLabel(st);
        SymbolRecord* sym = symLabelDefine(SymbolKey{kSpaceOrdinary, name});
        if (sym && !pass2()) {
            sym->binding = kBindPublic;
            sym->bindingClass = 2;
        }
    });
}

int dirUsect(DirStatement& st) {
    if (!st.labelKind) return kErrInstructionRequiresLabel;
    // The label is the directive's own operand, even when an error ends it.
    st.labelUsed = true;
    SectionRecord* s = nullptr;
    if (const int e = readSection(&s)) return e;
    std::int32_t size = 0, blocking = 0;
    if (const int e = readSizeAndBlocking(&size, &blocking)) return e;
    return reserveIn(s, size, blocking, [&] { dirDefineLabel(st); });
}

int dirSect(DirStatement&) {
    SectionRecord* s = nullptr;
    if (const int e = readSection(&s)) return e;
    switchTo(s);
    return 0;
}

int dirSection(DirStatement&) {
    std::int16_t kind = 0;
    const char* name = dirReadName(&kind);
    if (!name) return kErrInvalidOperand;
    yyadvance();
    if (omfRefuseBookkeepingName(name)) return -1;
    SymbolRecord* sym = symLookup(SymbolKey{kSpaceOrdinary, name});
    SectionRecord* s = omfFindSection(name, 0);
    if (s && ((s->flags & kSectPredefined) || (sym && (sym->flags & definedThisPass())))) {
        s->flags |= kSectUsed;
        switchTo(s);
        return 0;
    }
    asmError(sym && !(sym->flags & definedThisPass()) ? 13 : 117, name);
    return -1;
}

int dirAsect(DirStatement&) {
    SectionRecord* s = nullptr;
    if (const int e = readSection(&s)) return e;
    if (const int e = MatchComma()) return e;
    std::int32_t address = 0;
    if (const int e = dirReadAbsolute(&address)) return e;
    switchTo(s);
    if (!pass2()) s->origin = static_cast<std::uint32_t>(address);
    omfOrigin(static_cast<std::uint32_t>(address));
    return 0;
}

int dirSblock(DirStatement&) {
    for (;;) {
        SectionRecord* s = nullptr;
        if (const int e = readSection(&s)) return e;
        s->flags |= kSectAligned;
        if (yytoken != tokComma) return 0;
    }
}

int dirOrg(DirStatement&) {
    yyadvance();
    const std::uint32_t saved = yyflags & kLexNoForward;
    yyflags |= kLexNoForward;
    ExprValue v{};
    const std::uint32_t reads = g_exprLocationReads;
    const int e = expressioneval(&v);
    yyflags = (yyflags & ~kLexNoForward) | saved;
    if (e) return -1;
    // An address in the current section ("$ + 4") is as good as a number.
    const bool here = v.kind == kRelRelocatable && v.section == g_currentSection;
    if (!(v.kind == kRelAbsolute || here) || !exprIsIntegerType(v.type)) return kErrExpectedAbsoluteIntegerExpression;
    omfOriginAt(static_cast<std::uint32_t>(v.value), g_exprLocationReads != reads);
    return 0;
}

int dirAlign(DirStatement&) {
    yyadvance();
    if (yytoken == tokEos || yytoken == tokEnd) {
        asmAlignBlock();
        if (g_currentSection) g_currentSection->flags |= kSectAligned;
        return 0;
    }
    std::int32_t n = 0;
    if (const int e = dirReadAbsolute(&n)) return e;
    // A refused alignment is not applied.
    if (!powerOfTwo(static_cast<std::uint32_t>(n))) return kErrAlignmentOperandPowerTwo;
    if (static_cast<std::uint32_t>(n) > 1) omfAlign(static_cast<std::uint32_t>(n));
    return 0;
}

int dirEven(DirStatement&) {
    yyadvance();
    if (dirUnitWidth() == 1) omfAlign(2);
    return 0;
}

int dirCpu(DirStatement&) {
    std::string name;
    if (const int e = targetOperand(&name)) return e;
    TargetRow* row = asmFindTarget(name.c_str());
    if (!row) {
        asmError(kErrNotKnownProcessorName, name);
        return -1;
    }
    return asmSelectTarget(row);
}

int dirTarget(DirStatement&) {
    std::string name;
    if (const int e = targetOperand(&name)) return e;
    const TargetNameRow* row = asmFindTargetName(name.c_str());
    if (!row) {
        asmError(kErrNotKnownTargetName, name);
        return -1;
    }
    miFillDescriptor(row->moduleType);
    return 0;
}

namespace {

// `.romsize` and `.vector` of the run: the pass in which each was last seen
// and the ROM size chosen in that pass.
struct VectorState {
    std::int32_t romsizePass;
    std::int32_t romsizeK;
    std::int32_t vectorPass;
};
VectorState g_vectorState;

// Module-type defaults of a section that `.define` makes without a space,
// from the registry row of that instruction set. Every type keeps its own
// module, so the section is never assembled by a module the target does not
// bind: OrvoN as OrvoB, DalenF and Mirrix with DalenA's word sections, Tolq
// in its own data class. A type no processor has is Velk's.
void defineDefaults(std::int32_t moduleType, std::uint8_t* spaceClass, std::uint16_t* unit, std::int32_t* module) {
    const ProcessorTable table = procAll();
    for (int i = 0; i < table.count; ++i) {
        const ProcessorRow& p = table.rows[i];
        if (p.moduleType() != moduleType) continue;
        *spaceClass = p.defineClass;
        *unit = coff::spaceUnit(p.processorId, p.defineClass);
        *module = moduleType;
        return;
    }
    const ProcessorRow* velk = procOfTargetType(kTargetTypeVelk);
    *spaceClass = velk->defineClass;
    *unit = coff::spaceUnit(velk->processorId, velk->defineClass);
    *module = velk->moduleType();
}

std::int8_t log2Of(std::uint32_t n) {
    std::int8_t e = 0;
    while (e < 31 && (1u << e) < n) ++e;
    return e;
}

const VectorRow* findVector(const char* name) {
    if (!g_descriptor.vectors) return nullptr;
    return tableSearch(g_descriptor.vectors, g_descriptor.vectorCount,
                       [&](const VectorRow& r) { return strcasecmp(name, r.name); });
}

enum class VectorForm { Plain, Jump, Relative };

VectorForm vectorForm(std::uint32_t origin) {
    const std::uint16_t id = asmProcessorId();
    if (id == 0xA3E4) return VectorForm::Jump;
    if ((id == 0xA3B1 || id == 0xA3B2 || id == 0xA3B3) && origin == 12) return VectorForm::Jump;
    if (id == 0xA3B4 && origin == 32) return VectorForm::Jump;
    if (id == 0xA3B4 && origin == 0) return VectorForm::Relative;
    return VectorForm::Plain;
}

// One vector entry at the current location of the vector section.
int emitVector(VectorForm form, ExprValue& v) {
    const std::uint32_t at = g_currentSection->location;
    const bool words = dirUnitWidth() != 1;
    if (v.kind == kRelUndefined) {
        if (pass2()) return kErrInvalidOperand;
        v.value = 0;
    } else if (v.kind == kRelAbsolute) {
        if (!exprIsIntegerType(v.type)) return kErrInvalidOperand;
        if (form == VectorForm::Relative) {
            const std::int64_t disp = static_cast<std::int64_t>(v.value) - (static_cast<std::int64_t>(at) + 2);
            if (disp < -128 || disp > 127) return kErrInvalidOperand;
            v.value = static_cast<std::int32_t>(disp);
        } else if (static_cast<std::uint32_t>(v.value) > 0xFFFF) {
            return kErrOperandOutRange;
        }
    } else if (!pass2()) {
        v.value = 0;  // relocatable: queued in pass 2
    }
    const bool relocate = pass2() && v.kind != kRelAbsolute;
    if (form != VectorForm::Plain) omfAddLineNo(at);
    if (form == VectorForm::Relative) {
        dirEmitUnit(0x8B);
        if (relocate && MatchRelative(&v, 8, 0, 1) != 0) v.value = 0;
        dirEmitUnit(static_cast<std::uint32_t>(v.value) & 0xFF);
        return 0;
    }
    if (form == VectorForm::Jump) dirEmitUnit(words ? 0xB180 : 0x8D);
    if (relocate && MatchDataValue(&v, 16) != 0) v.value = 0;
    const std::uint32_t address = static_cast<std::uint32_t>(v.value) & 0xFFFF;
    if (words) {
        dirEmitUnit(address);
    } else {
        dirEmitUnit(address >> 8);
        dirEmitUnit(address & 0xFF);
    }
    return 0;
}

}  // namespace

int dirDefine(DirStatement&) {
    const char* name = nullptr;
    if (const int e = readNewName(&name, true)) return e;
    // Section names compare exactly, yet a section directive finds a section
    // in any letter case: a name that differs from a section's only in case
    // would lose its attributes to that section, so it is refused.
    if (const char* other = omfSectionInOtherCase(name)) {
        asmError(kErrText, std::string("Section '") + name + "' differs from section '" + other + "' only in letter case");
        return -1;
    }
    std::int32_t alignment = 0, origin = 0;
    bool hasOrigin = false;
    const SpaceKeywordRow* space = nullptr;
    while (yytoken == tokComma) {
        std::int16_t k = 0;
        const char* option = dirReadName(&k);
        if (!option) return kErrInvalidOperand;
        const std::string word = option;
        yyadvance();
        if (yytoken != tokAssign) return kErrExpectedAssignment;
        if (strcasecmp(word.c_str(), "space") == 0) {
            const char* spaceName = dirReadName(&k);
            if (!spaceName) return kErrInvalidOperand;
            space = miFindSpaceKeyword(spaceName);
            if (!space) return kErrInvalidOperand;
            yyadvance();
        } else if (strcasecmp(word.c_str(), "align") == 0) {
            yyadvance();
            if (const int e = dirReadAbsolute(&alignment)) return e;
            // A refused alignment is not kept.
            if (!powerOfTwo(static_cast<std::uint32_t>(alignment))) return kErrAlignmentOperandPowerTwo;
        } else if (strcasecmp(word.c_str(), "org") == 0) {
            yyadvance();
            if (const int e = dirReadAbsolute(&origin)) return e;
            hasOrigin = true;
        } else {
            return kErrInvalidOperand;
        }
    }
    SymbolRecord* sym = symLookupOrCreate(SymbolKey{kSpaceOrdinary, name});
    if (pass2()) {
        if (sym->flags & kSymDefined2) {
            asmError(kErrLabelAlreadyDefined, name);
            return -1;
        }
        sym->flags |= kSymDefined2;
        return 0;
    }
    if (omfFindSection(name, 0)) return 0;  // pass 2 reports the second definition
    std::uint8_t spaceClass = 8;
    std::uint16_t unit = 1;
    std::int32_t module = 1;
    const TargetRow* target = asmSelectedTarget();
    defineDefaults(target ? target->moduleType : g_descriptor.moduleType, &spaceClass, &unit, &module);
    if (space) {
        spaceClass = space->spaceClass;
        unit = space->unitWidth ? space->unitWidth : 1;
        module = space->moduleType;
    }
    SectionRecord* s = omfCreateSection(spaceClass, hasOrigin ? kSectionAbsolute : kSectionOrdinary, sym,
                                        hasOrigin ? static_cast<std::uint32_t>(origin) : 0,
                                        alignment > 1 ? log2Of(static_cast<std::uint32_t>(alignment)) : 0);
    s->unitWidth = unit;
    s->moduleType = module;
    return 0;
}

int dirMmregs(DirStatement&) {
    yyadvance();
    if (asmOpt(kOptMmregs)) return 0;
    g_asm.optionFlags |= kOptMmregs;
    omfFindSection(".mmregs", 1);
    // The module offers its memory-mapped register names from now on.
    if (g_descriptor.moduleType > 0) miFillDescriptor(g_descriptor.moduleType);
    return 0;
}

int dirRomsize(DirStatement&) {
    yyadvance();
    if (yytoken == tokAssign) yyadvance();
    std::int32_t k = 0;
    if (const int e = dirReadAbsolute(&k)) return e;
    if (k != 4 && k != 8 && k != 16 && k != 32 && k != 64) return kErrOperandOutRange;
    VectorState& vs = g_vectorState;
    if (vs.vectorPass == g_asm.pass) return kErrInstructionNotAppearAfterVECTORInstruction;
    if (vs.romsizePass == g_asm.pass && vs.romsizeK != k) return kErrInstructionUsedOnceOnly;
    vs.romsizePass = g_asm.pass;
    vs.romsizeK = k;
    const char* name = g_descriptor.vectorSection ? g_descriptor.vectorSection : "$VectorC";
    if (SectionRecord* s = omfFindSection(name, 0)) {
        if (!pass2()) s->origin = static_cast<std::uint32_t>(k) * 1024 - 4;
    }
    return 0;
}

int dirVector(DirStatement&) {
    std::int16_t kind = 0;
    const char* name = dirReadName(&kind);
    const VectorRow* row = name ? findVector(name) : nullptr;
    if (!row) return kErrInvalidOperand;
    yyadvance();
    if (yytoken != tokAssign) return kErrExpectedAssignment;
    yyadvance();
    const char* sectionName = row->field1 ? static_cast<const char*>(row->field1)
                              : g_descriptor.vectorSection ? g_descriptor.vectorSection
                                                           : "$VectorC";
    SectionRecord* s = omfFindSection(sectionName, 1);
    if (!s) {
        asmError(kErrSymbolNotControlSectionName, sectionName);
        return -1;
    }
    // The entry is written in the vector section; the statement's own
    // section is current again afterwards.
    SectionRecord* previous = g_currentSection;
    g_currentSection = s;
    // A vector lies where the chip reads it: the section becomes absolute, its
    // entries, relocations and line numbers at their addresses, and the linker
    // keeps it there instead of placing it among the program's sections.
    omfOriginAt(s->origin + static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(row->field2)), false);
    dirBeginCode();
    ExprValue v{};
    omfNameFiller(row->name);
    int error = expressioneval(&v) != 0 ? -1 : emitVector(vectorForm(s->origin), v);
    omfNameFiller(nullptr);
    dirEndCode();
    g_currentSection = previous;
    g_vectorState.vectorPass = g_asm.pass;
    return error;
}

void dirResetVectorState() { g_vectorState = VectorState{}; }
