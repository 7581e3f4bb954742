// The directive statement: the keyword table entries the lexer finds and the
// pass loop dispatches, and the common frame every directive runs in, shared
// by the handlers of every layer (conditional, macros, listing, directives).
#pragma once
#include <cstdint>

#include "qasm/core/state/directive_numbers.h"

struct SymbolRecord;

struct DirectiveRow {
    const char* keyword;   // lower case
    std::int32_t number;   // 1-116; keywords may share a number
    std::uint32_t flags;   // bit 0: disabled for the selected target
};

constexpr std::int32_t kDirIfFirst = 50;
constexpr std::int32_t kDirIfLast = 59;

constexpr std::uint32_t kDirDisabled = 0x1;
constexpr int kDirectiveRows = 195;
constexpr std::int32_t kDirectiveNumberMax = 116;


// The keyword table, sorted by keyword in byte order. Only the flags change
// during a run (target selection).
extern DirectiveRow g_directiveTable[kDirectiveRows];

// Row of a keyword in any case, or null.
const DirectiveRow* asmFindDirective(const char* word);

// Clears the disabled mark of every row, then sets it on every row whose
// number is in `numbers` (zero-terminated; null disables nothing).
void asmDisableDirectives(const std::int32_t* numbers);

// What a handler sees of its statement. A handler starts on the directive
// token, reads its operands, and returns 0 or an error number for the frame
// to report (-1 when it reported the error itself).
struct DirStatement {
    std::int32_t labelKind;  // label token code, 0 when none
    const char* labelName;
    const DirectiveRow* row;
    bool labelUsed;  // set by the handler when it defined the label
};
using DirHandler = int (*)(DirStatement& st);

// Defines the statement's label at the current location and marks it used.
void dirDefineLabel(DirStatement& st);
void dirDefineLabelTyped(DirStatement& st, std::uint16_t debugType, std::uint16_t elementKind);

// The statement's object code. Every directive that emits units does so
// between dirBeginCode and the frame's close, like a machine statement, so
// that "$" stays the statement's start and its units belong to its line.
void dirBeginCode();
// Closes the code early (before the location jumps within a statement).
void dirEndCode();
// Emits one unit of the current section's width. Pass 2 never emits more
// units for a statement than pass 1 did, and the frame pads a statement that
// ended early in pass 2 to its pass-1 size, so an error seen in one pass only
// cannot shift what follows or overrun a section image.
void dirEmitUnit(std::uint32_t value);
// Emits the statement's last `units` units again, `times` times over, under
// the same pass-2 hold as dirEmitUnit.
void dirRepeatUnits(std::uint32_t units, std::uint32_t times);
// Bytes per unit of the current section.
std::uint32_t dirUnitWidth();
// Little-endian target (the object header carries the byte-order flag).
bool dirLittleEndian();

// Runs one directive statement with its handler: the label, the statement's
// code (padded in pass 2 to its pass-1 size) and the frame's reports.
void dirRunStatement(std::int32_t labelKind, const char* labelName, const DirectiveRow* row, DirHandler handler);
// Forgets the statement sizes and code of an earlier run.
void dirFrameReset();

// The listing shows the value of an equate or structure member on its line
// when this is set (pass 2 only).
extern void (*g_dirValueLine)(const SymbolRecord* symbol);
