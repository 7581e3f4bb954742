// The processor-module interface: all that a processor module sees of the
// assembler core. The core fills one MachineInterface record with pointers to
// its state and the operations a module may call, in a fixed slot order, and
// hands it to the module's entry; the module fills the ProcessorDescriptor
// with its tables and routines. A module never links against the core, and
// this header includes nothing of it: the core's own headers build on the
// types defined here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qasm/core/interface/messages.h"

struct SectionRecord;
struct SymbolRecord;
struct ExprNode;
struct TargetRow;
struct MachineInterface;
struct RegisterRow;
struct ConditionRow;

// ---- Token codes of the lexer and the value a token carries (slots 0 and 1).

enum TokenCode : std::int16_t {
    tokEnd = -1,
    tokError = 256,
    tokRescan = 257,
    tokInstruction = 258,
    tokDirective = 259,
    tokMacro = 260,
    tokRegister = 261,
    tokCondition = 262,
    tokPublicLabel = 263,
    tokExternName = 264,
    tokLabel = 265,
    tokName = 266,
    tokScopedLabel = 267,
    tokScopedName = 268,
    tokLocalLabel = 269,
    tokLocalRef = 270,
    tokSymbol = 271,
    tokString = 272,
    tokInteger = 273,
    tokFloat = 274,
    tokDelimited = 275,
    tokDot = 279,
    tokEos = 280,
    tokLParen = 283,
    tokRParen = 284,
    tokLBracket = 285,
    tokRBracket = 286,
    tokLBrace = 287,
    tokRBrace = 288,
    tokBang = 289,
    tokLess = 290,
    tokLessEq = 291,
    tokShl = 292,
    tokGreater = 293,
    tokGreaterEq = 294,
    tokShr = 295,
    tokEqEq = 296,
    tokAssign = 297,
    tokNotEq = 298,
    tokColon = 299,
    tokPound = 300,
    tokAt = 301,
    tokAtAt = 302,
    tokDollar = 303,
    tokPercent = 304,
    tokAmp = 305,
    tokAmpAmp = 306,
    tokStar = 307,
    tokStarStar = 308,
    tokSlash = 309,
    tokPlus = 310,
    tokMinus = 311,
    tokCaret = 312,
    tokCaretCaret = 313,
    tokBar = 314,
    tokBarBar = 315,
    tokTilde = 316,
    tokHigh = 317,
    tokHigh16 = 318,
    tokLow = 319,
    tokLow16 = 320,
    tokIsDefed = 321,
    tokSymCmp = 322,
    tokSymLen = 323,
    tokSymSub = 324,
    tokBackslash = 325,
    tokComma = 326,
};

// A pointer-sized value (a number, or a row, symbol or interned text) and the
// decoder-suffix value of an instruction token. A floating-point constant
// keeps its double in the value word.
struct TokenValue {
    std::uintptr_t value;
    std::uint16_t suffix;

    std::int32_t asInt() const { return static_cast<std::int32_t>(value); }
    template <typename T>
    T* asPtr() const { return reinterpret_cast<T*>(value); }
    double asDouble() const {
        double d;
        std::memcpy(&d, &value, sizeof d);
        return d;
    }
    void setInt(std::int32_t v) { value = static_cast<std::uintptr_t>(static_cast<std::intptr_t>(v)); }
    void setPtr(const void* p) { value = reinterpret_cast<std::uintptr_t>(p); }
    void setDouble(double d) { std::memcpy(&value, &d, sizeof d); }
};
static_assert(sizeof(double) <= sizeof(std::uintptr_t), "a double must fit a token value");

// ---- OptionFlags, the word after the pass number (slot 3).

// OptionFlags: command-line option bits.
constexpr std::uint32_t kOptOutput = 0x00008;      // -o
constexpr std::uint32_t kOptAbsolute = 0x00010;    // -a
constexpr std::uint32_t kOptDebugSym = 0x00020;    // -g
constexpr std::uint32_t kOptDebugLines = 0x00040;  // -g
constexpr std::uint32_t kOptNoWarnings = 0x00080;  // -w
constexpr std::uint32_t kOptQuiet = 0x00100;       // -q
constexpr std::uint32_t kOptWarnError = 0x00200;   // -W
constexpr std::uint32_t kOptProcessor = 0x00400;   // -p
constexpr std::uint32_t kOptAltSyntax = 0x00800;   // -P
constexpr std::uint32_t kOptRelax = 0x01000;       // -J
constexpr std::uint32_t kOptMmregs = 0x02000;      // .mmregs
constexpr std::uint32_t kOptListing = 0x04000;     // -l
constexpr std::uint32_t kOptSymTable = 0x08000;    // -t
constexpr std::uint32_t kOptXref = 0x10000;        // -x
constexpr std::uint32_t kOptRefCounts = 0x20000;   // -r
// Directive and pass-loop state bits.
constexpr std::uint32_t kOptListCountMask = 0x7;
constexpr std::uint32_t kOptGlobals = 0x40000;
constexpr std::uint32_t kOptListSwitches = 0x7F80000;
constexpr std::uint32_t kOptCondFirst = 0x8000000;
constexpr std::uint32_t kOptMacroLine = 0x10000000;
constexpr std::uint32_t kOptFalseBranch = 0x20000000;
constexpr std::uint32_t kOptGenerated = 0x40000000;
constexpr std::uint32_t kOptSkipMode = 0x80000000u;
// What survives a pass start: the option bits without .mmregs.
constexpr std::uint32_t kOptPassKeep = 0x3DFF8;

// The pass number and the option word, adjacent as the module interface
// exposes them.
struct AsmPassWords {
    std::int32_t pass;
    std::uint32_t optionFlags;
};

using PassWords = AsmPassWords;

// ---- Symbols: the key a module defines or refers to a label by, and what a
// module may read of a symbol.

enum SymbolSpace : std::uint32_t {
    kSpaceLocalLabel = 0,
    kSpaceMacro = 1,
    kSpaceTag = 2,
    kSpaceScoped = 3,
    kSpaceOrdinary = 4,
    kSpacePublic = 5,
};

struct SymbolKey {
    std::uint32_t space;
    const char* name;  // interned
};

constexpr std::uint8_t kKindUndefined = 0;
constexpr std::uint8_t kKindAbsolute = 1;
constexpr std::uint8_t kKindRelocatable = 2;
constexpr std::uint8_t kKindExternal = 3;

constexpr std::uint32_t kSymDefined1 = 0x01;
constexpr std::uint32_t kSymDefined2 = 0x02;
constexpr std::uint32_t kSymReferenced1 = 0x04;
constexpr std::uint32_t kSymReferenced2 = 0x08;
constexpr std::uint32_t kSymLabel = 0x10;
constexpr std::uint32_t kSymSet = 0x20;
constexpr std::uint32_t kSymSubstitution = 0x40;

union SymbolValue {
    std::int32_t i;
    double d;
    const char* s;
    std::uint64_t raw;
};

struct SymbolView {
    const char* name;  // interned
    SymbolValue value;
    std::uint32_t flags;     // kSym*
    std::uint8_t kind;       // kKind*
    std::uint8_t valueType;  // a data type kType*
};
// A SymbolRecord starts with its SymbolView.
inline const SymbolView* symbolView(const SymbolRecord* symbol) {
    return reinterpret_cast<const SymbolView*>(symbol);
}

// ---- Sections: what a module may read of one (slot 5, BranchSite::section).

constexpr std::uint8_t kSectionOrdinary = 1;
constexpr std::uint8_t kSectionAbsolute = 5;
constexpr std::uint8_t kSectionBookkeeping = 7;

struct Fragment;
struct SectionView {
    const char* name;
    std::uint32_t location;   // location counter, in units
    std::uint16_t unitWidth;  // bytes per unit: 1, 2 or 4
    std::uint8_t kind;        // kSection*
    // The open fragment: a module compares it only, to notice that an origin,
    // alignment or reservation began a new one.
    Fragment* currentFragment;
    // The section's symbol of the highest value (symbols are kept in value
    // order): a module that moves code checks whether a label lies in it.
    SymbolRecord* symbolsTail;
};
// A SectionRecord starts with its SectionView. A module that places code
// itself (DalenC's delayed instructions) moves the location counter.
inline const SectionView* sectionView(const SectionRecord* section) {
    return reinterpret_cast<const SectionView*>(section);
}
inline SectionView* sectionView(SectionRecord* section) { return reinterpret_cast<SectionView*>(section); }

// ---- Values of expressions (slots 8, 10, 12, 17, 18, 20).

// ---- Relocation kinds of a value.
constexpr std::uint8_t kRelUndefined = 0;    // no value yet
constexpr std::uint8_t kRelAbsolute = 1;
constexpr std::uint8_t kRelRelocatable = 2;  // offset in `section`
constexpr std::uint8_t kRelExternal = 3;     // relative to the external `symbol`
constexpr std::uint8_t kRelDifference = 4;   // relocatable or external minus relocatable or external
constexpr std::uint8_t kRelNegated = 5;      // absolute minus relocatable or external
constexpr std::uint8_t kRelIllegal = 6;      // never stored: error 70

// ---- Data types of a value.
constexpr std::uint8_t kTypeNone = 0;
constexpr std::uint8_t kTypeInteger = 1;
constexpr std::uint8_t kTypeHighByte = 2;    // high byte of an address
constexpr std::uint8_t kTypeHigh16 = 3;      // high 16 bits of an address
constexpr std::uint8_t kTypeLowByte = 4;     // low byte of an address
constexpr std::uint8_t kTypeLow16 = 5;       // low 16 bits of an address
constexpr std::uint8_t kTypeCharacter = 6;   // integer from a character
constexpr std::uint8_t kTypeComplement = 7;  // integer from a complement
constexpr std::uint8_t kTypeFixed = 8;       // 16-bit raw fixed-point value in `value`
constexpr std::uint8_t kTypeFloat = 9;       // double in `real`
constexpr std::uint8_t kTypeText = 10;       // interned text in `pointer`
constexpr std::uint8_t kTypeLogical = 11;    // 0 or 1 in `value`
constexpr std::uint8_t kTypeRegister = 12;   // RegisterRow in `pointer`
constexpr std::uint8_t kTypeCondition = 13;  // ConditionRow in `pointer`

inline bool exprIsIntegerType(std::uint8_t type) {
    return type == kTypeInteger || type == kTypeCharacter || type == kTypeComplement;
}

// `ExprValue::flags` bits.
constexpr std::uint32_t kExprForward = 0x01;  // depends on a symbol not yet defined in this pass

// The result of every evaluation. Pointers never share a 32-bit word: a text
// or a register or condition row is kept in `pointer`, a double in `real`;
// `value` and `value2` hold only 32-bit words.
struct ExprValue {
    SectionRecord* section;   // what a kind-2 value is relative to, else null
    SymbolRecord* symbol;     // external or undefined symbol, or left symbol of a difference
    std::int32_t value;       // integer, fixed-point raw value or logical
    std::int32_t value2;      // second word of a register or condition token; high word of a symbol's value
    double real;              // data type 9
    const void* pointer;      // data type 10: interned text; 12: RegisterRow; 13: ConditionRow
    SymbolRecord* subtracted; // right-hand symbol of a kind-4 difference
    std::uint8_t difference;  // 1 when `subtracted` is set
    std::uint32_t flags;      // kExprForward
    std::uint8_t kind;        // kRel*
    std::uint8_t type;        // kType*

    const char* text() const { return static_cast<const char*>(pointer); }
    const RegisterRow* reg() const { return static_cast<const RegisterRow*>(pointer); }
    const ConditionRow* cond() const { return static_cast<const ConditionRow*>(pointer); }
};

// Address-space class mask: the classes (1.. 128) an operand may lie in.
constexpr std::uint8_t kClassAny = 64;  // no check

// ---- The module's tables and the descriptor (slot 4).

struct InstructionRow {
    const char* mnemonic;  // upper case; the table is sorted by it
    std::uint16_t opcode;
    std::uint16_t pattern;
    std::uint16_t word1;
    std::uint16_t word2;
    std::uint32_t flags;  // 0x40: excluded for the selected target
    std::int32_t refCount;
};
constexpr std::uint32_t kInstExcluded = 0x40;

struct RegisterRow {
    const char* name;
    std::uint32_t value;
};

struct ConditionRow {
    const char* name;
    const char* inverse;
    std::uint16_t code;
};

struct ModuleKeywordRow {
    const char* name;
    std::uint16_t token;
};

struct VectorRow {
    const char* name;
    void* field1;
    void* field2;
};

// A relaxable branch recorded in pass 1 for the size optimisation between the
// passes. The module keeps its own two values in it; the module type says
// which module's optimiser decides it.
struct BranchSite {
    BranchSite* next;
    ExprNode* target;
    SectionRecord* section;
    std::uint32_t location;  // in units
    std::uint16_t moduleValue1;
    std::uint16_t moduleValue2;
    std::int32_t moduleType;
    std::uint32_t ordinal;  // the core's: its place in the order of recording
};

// Usage counts of the opcode bytes behind one set of prefix bytes, which a
// module keeps from pass 2 on for the listing's reference counts.
struct OpcodePage {
    std::int32_t prefixCount;  // 0-4
    std::uint16_t prefixes[4];
    std::uint32_t counters[256];
};

struct StatementLabel {
    std::int32_t kind;  // label token code, 0 when none
    const char* name;
};

// ---- Targets: what a module may read of the selected target's row (slot
// `target` of the descriptor).
struct TargetView {
    std::int32_t targetType;  // 0-14
    std::int32_t moduleType;  // 1-13
    const char* name;
};
// A TargetRow starts with its TargetView.
inline const TargetView* targetView(const TargetRow* row) { return reinterpret_cast<const TargetView*>(row); }

struct ProcessorDescriptor {
    std::uintptr_t decoderFlags;  // pending decoder modifiers
    std::int32_t targetType;
    std::int32_t moduleType;
    const VectorRow* vectors;
    std::int32_t vectorCount;
    const char* vectorSection;
    const void* spaceKeywords;
    std::int32_t spaceKeywordCount;
    const char* const* structuredJumps;
    const InstructionRow* (*decoderLookup)(const InstructionRow* row, const char* suffix);
    std::int32_t (*branchOptimiser)(BranchSite* site, ExprValue* target, std::int32_t* settled);
    InstructionRow* instructions;
    std::int32_t instructionCount;
    void* opcodePages;
    std::int32_t opcodePageCount;
    const RegisterRow* registers;
    std::int32_t registerCount;
    const ConditionRow* conditions;
    std::int32_t conditionCount;
    const ModuleKeywordRow* keywords;
    std::int32_t keywordCount;
    std::int32_t (*parse)(StatementLabel* label, const InstructionRow* row);
    TargetRow* target;
    std::uint16_t fillValue;
    // Compare mnemonic of the lines structured assembly generates; null
    // means "cp". Kept behind the fixed slots so that a module that does not
    // know it leaves it null.
    const char* structuredCompare;
};

// A processor module's entry and its requests. Every call keeps the
// interface pointer.
constexpr std::int32_t kModuleRequestFill = 0;            // fill the descriptor for its module type
constexpr std::int32_t kModuleRequestKeepInterface = 1;   // nothing more (a target selection)
constexpr std::int32_t kModuleRequestPassStart = 2;       // a pass starts: reset per-pass state
using ModuleEntry = std::int32_t (*)(std::int32_t request, MachineInterface* mi);


// ---- The interface record.

struct MachineInterface {
    std::int16_t* token;                  // 0 current token code (read only)
    TokenValue* value;                    // 1 current token value
    std::uint32_t* lexFlags;              // 2 lexer flags
    PassWords* passWords;                 // 3 pass number, then OptionFlags
    ProcessorDescriptor* descriptor;      // 4 filled by the module
    SectionRecord** currentSection;       // 5 current section (read only)
    const ModuleKeywordRow* (*miDDirLookup)(const char* word, const ModuleKeywordRow* table, std::int32_t count);  // 6
    void* (*allocate)(std::size_t size, int pool);                     // 7
    int (*expressioneval)(ExprValue* result);                          // 8
    ExprNode* (*exprTreeArith)(int pool);                              // 9
    int (*exprTypeEval)(ExprValue* result, std::uint8_t classMask);    // 10
    std::int32_t (*MatchAbsInt)(std::int32_t* value);                  // 11
    std::int32_t (*MatchAddress)(ExprValue* value, std::int32_t width, std::int32_t offset);  // 12
    std::int32_t (*MatchColon)();                                      // 13
    std::int32_t (*MatchComma)();                                      // 14
    std::int32_t (*MatchLiteral)(const char* const* words, std::int32_t* count);  // 15
    std::int32_t (*MatchLParen)();                                     // 16
    std::int32_t (*MatchPage)(ExprValue* value, std::int32_t widthCode, std::int32_t offset);  // 17
    std::int32_t (*MatchRegAddr)(ExprValue* value, std::int32_t widthCode, std::int32_t offset, std::int32_t spaceClass);  // 18
    std::int32_t (*MatchPound)();                                      // 19
    std::int32_t (*MatchRelative)(ExprValue* value, std::int32_t width, std::int32_t offset, std::int32_t adjustment);  // 20
    std::int32_t (*MatchRParen)();                                     // 21
    void (*omfAccumBegin)();                                           // 22
    void (*omfAccumEnd)();                                             // 23
    void (*omfAdjustRLDList)(std::int32_t units);                      // 24
    void (*omfEmitByte)(std::int32_t value);                           // 25
    void (*omfEmitBytes)(std::int32_t count, const std::uint8_t* bytes);   // 26
    void (*omfEmitWord)(std::int32_t value);                           // 27
    void (*omfEmitWords)(std::int32_t count, const std::uint16_t* words);  // 28
    void (*omfEmitLong)(std::int32_t value);                           // 29
    void (*omfEmitLongs)(std::int32_t count, const std::uint32_t* longs);  // 30
    BranchSite* (*omfMarkBranch)(ExprNode* target);                    // 31
    SymbolRecord* (*symLabelDefine)(SymbolKey key);                    // 32
    SymbolRecord* (*symLabelRefer)(SymbolKey key);                     // 33
    void (*yyadvance)();                                               // 34
    void (*yyretract)(std::int16_t code);                              // 35
    void (*yyerror1)(int number);                                      // 36
    void (*yyerrorr)(int number, std::uint32_t first, std::uint32_t second);  // 37
    void (*yyerrors)(int number, const char* text);                    // 38
    void (*yyfatal1)(int number);                                      // 39
    void (*yyfatali)(int number, const char* text, int value);         // 40
    void (*yywarning1)(int number);                                    // 41
    void (*yywarningc)(int number, int character);                     // 42
    // Pass 2: whether the current statement recorded a branch site in pass
    // 1, and the growth the optimisation settled it on. A module sizes the
    // branch by it, not by the final distance: where alignment absorbs part
    // of a growth, a distance can fall back within a shorter reach after the
    // site grew, and a shorter form would move every later location. Kept
    // behind the fixed slots, so a caller that does not fill it leaves it null.
    std::int32_t (*omfSettledBranch)(std::int32_t* growth);            // 43
};
