// Listing, message and source-control directives: the listing switches and
// page layout, user messages, commented-out text, and the end of the source
// with its optional entry point.
#include "qasm/core/listing/dirlisting.h"

#include <strings.h>

#include <cstdint>

#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/statement/statement.h"
#include "qasm/core/statement/diroperands.h"
#include "qasm/core/expr/expr.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/listing/listing.h"
#include "qasm/core/matchers/matchers.h"
#include "qasm/core/object/section.h"
#include "qasm/core/interface/module_interface.h"

namespace {

constexpr int kTabWidthMax = 32;

// Set by emitEntry when an `.end` operand passes its checks, and reset by dirListingInit, since a
// static would otherwise carry over into a later run of the same process.
bool g_entryGiven = false;

bool pass2() { return g_asm.pass >= 2; }
bool atEnd() { return yytoken == tokEos || yytoken == tokEnd; }

// The switches share one word with the command-line options and the line state, so a single bit is
// changed and the others are kept. lstListDecision reads the same word when a line is listed.
void setSwitch(std::uint32_t bit, bool on) {
    if (on)
        g_asm.optionFlags |= bit;
    else
        g_asm.optionFlags &= ~bit;
}

// The flag is touched only after dirOnOff has accepted the operand, so a wrong word leaves the
// switch as it was.
int switchDirective(std::uint32_t bit) {
    bool on = true;
    if (const int e = dirOnOff(&on)) return e;
    setSwitch(bit, on);
    return 0;
}

// A string expression after the directive.
int readText(const char** text) {
    yyadvance();
    // Tested before MatchString so that a missing operand gets its own error number.
    if (atEnd()) return kErrExpectedStringExpression;
    return MatchString(text);
}

// A positive count after the directive; 73 below `low` or above `high`.
int readCount(std::int32_t* value, std::int32_t low, std::int32_t high) {
    yyadvance();
    std::int32_t n = 0;
    if (const int e = MatchAbsInt(&n)) return e;
    // Both limits are allowed values: for dirTab, with 1 and 32, a count of 32 passes and 33 is
    // refused. The caller's variable is written only after this test.
    if (n < low || n > high) return kErrOperandOutRange;
    *value = n;
    return 0;
}

// A title text, read without backslash escapes.
int readTitle(const char** text) {
    // Keeps the caller's setting of this one bit. The mode must be on before the title token is
    // scanned and is put back right after it, so that the token following the title is read in the
    // caller's mode.
    const std::uint32_t saved = yyflags & kLexNoEscapes;
    yyflags |= kLexNoEscapes;
    yyadvance();
    yyflags = (yyflags & ~kLexNoEscapes) | saved;
    if (yytoken != tokString) return kErrInvalidOperand;
    *text = yylval.asPtr<const char>();
    // Comes after the text pointer was taken from yylval, because the next token replaces that
    // value.
    yyadvance();
    return 0;
}

// Error 1 with the string expression at the current token.
int errorWithText() {
    const char* text = nullptr;
    // MatchString's error 111 is reported as 58 here. On success the result is -1 rather than an
    // error number, because the message has already been issued through asmError.
    if (const int e = MatchString(&text)) return e == 111 ? 58 : e;
    asmError(kErrText, text);
    return -1;
}

// The entry value of `.end` goes into "$Entry" as one 16-bit value; the
// statement's own section is current again afterwards.
int emitEntry() {
    ExprValue v{};
    int error = 0;
    if (expressioneval(&v) != 0) {
        error = -1;
        // A failed evaluation may leave parts of the record filled, so it is cleared before the
        // code below looks at its kind and value.
        v = ExprValue{};
    } else if (v.kind == kRelUndefined) {
        // An undefined value is accepted in pass 1 and becomes an error only in pass 2.
        if (pass2()) error = 58;
    } else if (v.kind == kRelAbsolute) {
        // The unsigned comparison also catches negative numbers: -1 becomes 0xFFFFFFFF and gives
        // 73, while 0xFFFF is still accepted.
        if (!exprIsIntegerType(v.type))
            error = 58;
        else if (static_cast<std::uint32_t>(v.value) > 0xFFFF)
            error = 73;
    } else if (v.kind != kRelRelocatable && v.kind != kRelExternal) {
        error = 58;
    }
    SectionRecord* entry = omfFindSection("$Entry", 1);
    // Without a "$Entry" section the operand has been checked, but nothing is emitted and
    // g_entryGiven is not set.
    if (!entry) return error;
    const bool relocate = error == 0 && pass2() && v.kind != kRelAbsolute;
    // A wrong value, or in pass 1 one that is not yet absolute, is emitted as 0 to hold its place.
    if (error != 0 || (!pass2() && v.kind != kRelAbsolute)) v.value = 0;
    SectionRecord* previous = g_currentSection;
    // The switch comes before dirBeginCode and is undone after dirEndCode, so that the units go
    // into "$Entry". The listing hooks also take their address from the current section.
    g_currentSection = entry;
    dirBeginCode();
    // Both passes emit the value, so that the section has the same size in
    // each even when pass 2 finds it wrong.
    if (relocate && MatchDataValue(&v, 16) != 0) {
        v.value = 0;
        error = -1;
    }
    const std::uint32_t value = static_cast<std::uint32_t>(v.value) & 0xFFFF;
    // With a unit wider than a byte the value is one unit. With byte units it is split by the byte
    // order: 0x1234 goes out as 34 12 when little-endian, otherwise as 12 34.
    if (dirUnitWidth() != 1) {
        dirEmitUnit(value);
    } else if (dirLittleEndian()) {
        dirEmitUnit(value & 0xFF);
        dirEmitUnit(value >> 8);
    } else {
        dirEmitUnit(value >> 8);
        dirEmitUnit(value & 0xFF);
    }
    dirEndCode();
    g_currentSection = previous;
    if (error == 0) g_entryGiven = true;
    return error;
}

struct PrintWord {
    const char* word;
    std::uint32_t bit;
    bool on;
};

// Each switch has two rows, one to set its bit and one to clear it. dirPrint compares without
// regard to case.
constexpr PrintWord kPrintWords[] = {
    {"on", kListOn, true},
    {"off", kListOn, false},
    {"data", kListData, true},
    {"nodata", kListData, false},
    {"mdata", kListMacroData, true},
    {"nomdata", kListMacroData, false},
    {"macro", kListMacro, true},
    {"nomacro", kListMacro, false},
    {"logic", kListLogic, true},
    {"nologic", kListLogic, false},
    {"mlogic", kListMacroLogic, true},
    {"nomlogic", kListMacroLogic, false},
    {"struct", kListStruct, true},
    {"nostruct", kListStruct, false},
    {"mstruct", kListMacroStruct, true},
    {"nomstruct", kListMacroStruct, false},
};

}  // namespace

int dirOnOff(bool* on) {
    std::int16_t code;
        // dirReadName itself moves past the directive, so there is no yyadvance before it. The end
        // of the statement is tested before the null word, because a missing operand is valid here
        // and means "on".
        const char* word = dirReadName(&code);
    if (atEnd()) {
        *on = true;
        return 0;
    }
    if (!word) return kErrInvalidOperand;
    if (strcasecmp(word, "on") == 0)
        *on = true;
    else if (strcasecmp(word, "off") == 0)
        *on = false;
    else
        return kErrInvalidOperand;
    yyadvance();
    return 0;
}

int dirList(DirStatement&) { return switchDirective(kListOn); }
int dirMacList(DirStatement&) { return switchDirective(kListMacro); }
int dirCondList(DirStatement&) { return switchDirective(kListLogic); }

// Unlike dirList, this form takes no operand: it steps past the directive and always clears the
// bit.
int dirNoList(DirStatement&) {
    yyadvance();
    setSwitch(kListOn, false);
    return 0;
}

// The fixed form of the switch that dirMacList sets from an "on" or "off" operand; both act on
// kListMacro.
int dirMacroList(DirStatement&) {
    yyadvance();
    setSwitch(kListMacro, true);
    return 0;
}

int dirMacroNoList(DirStatement&) {
    yyadvance();
    setSwitch(kListMacro, false);
    return 0;
}

int dirFalseCondList(DirStatement&) {
    yyadvance();
    setSwitch(kListLogic, true);
    return 0;
}

int dirFalseCondNoList(DirStatement&) {
    yyadvance();
    setSwitch(kListLogic, false);
    return 0;
}

// Each word takes effect as soon as it is read: in "nomacro, xyz" the macro lines are already
// switched off when the second word gives the error. A comma continues the loop, and dirReadName
// steps past it.
int dirPrint(DirStatement&) {
    for (;;) {
        std::int16_t code;
        const char* word = dirReadName(&code);
        if (!word) return kErrInvalidOperand;
        const PrintWord* found = nullptr;
        for (const PrintWord& p : kPrintWords)
            if (strcasecmp(word, p.word) == 0) found = &p;
        if (!found) return kErrInvalidOperand;
        setSwitch(found->bit, found->on);
        yyadvance();
        if (yytoken != tokComma) return 0;
    }
}

// Without an operand this asks for a new page after the current line; with one it sets the page
// length, as dirPageLength does.
int dirPage(DirStatement&) {
    yyadvance();
    if (atEnd()) {
        lstRequestNewPage();
        return 0;
    }
    std::int32_t n = 0;
    if (const int e = MatchAbsInt(&n)) return e;
    if (n < 1) return kErrOperandOutRange;
    lstSetPageLength(n);
    return 0;
}

int dirPageLength(DirStatement&) {
    std::int32_t n = 0;
    if (const int e = readCount(&n, 1, INT32_MAX)) return e;
    lstSetPageLength(n);
    return 0;
}

int dirPageWidth(DirStatement&) {
    std::int32_t n = 0;
    if (const int e = readCount(&n, 1, INT32_MAX)) return e;
    lstSetPageWidth(n);
    return 0;
}

int dirTab(DirStatement&) {
    std::int32_t n = 0;
    if (const int e = readCount(&n, 1, kTabWidthMax)) return e;
    lstSetTabWidth(n);
    return 0;
}

int dirTitle(DirStatement&) {
    const char* text = nullptr;
    if (const int e = readTitle(&text)) return e;
    lstSetTitle(text);
    return 0;
}

int dirSubtitle(DirStatement&) {
    const char* text = nullptr;
    if (const int e = readTitle(&text)) return e;
    lstSetSubtitle(text);
    return 0;
}

int dirErrorMessage(DirStatement&) {
    const char* text = nullptr;
    if (const int e = readText(&text)) return e;
    asmError(kErrText, text);
    return -1;
}

int dirWarningMessage(DirStatement&) {
    const char* text = nullptr;
    if (const int e = readText(&text)) return e;
    asmWarning(kWarnText, text);
    return 0;
}

int dirExit(DirStatement&) {
    const char* text = nullptr;
    if (const int e = readText(&text)) return e;
    // Pass 1 only checks the operand; the run is stopped in pass 2.
    if (pass2()) asmFatal(kFatalText, text);
    return 0;
}

// Three forms are told apart by the comma: a leading comma, or an absolute integer and a comma,
// makes the text an error message, while a lone text is queued for the listing in pass 2. The
// integer's value is checked for type but not used.
int dirNoteMessage(DirStatement&) {
    yyadvance();
    if (yytoken == tokComma) {
        yyadvance();
        return errorWithText();
    }
    if (atEnd()) return kErrExpectedStringExpression;
    ExprValue v{};
    if (expressioneval(&v) != 0) return -1;
    if (v.kind == kRelAbsolute && v.type == kTypeText && yytoken != tokComma) {
        if (pass2()) lstQueueText(v.text());
        return 0;
    }
    if (v.kind != kRelAbsolute || !exprIsIntegerType(v.type)) return kErrInvalidOperand;
    if (yytoken != tokComma) return kErrExpectedComma;
    yyadvance();
    return errorWithText();
}

int dirComment(DirStatement&) {
    // The lexer must be in its delimited state before the next token is read, since the text after
    // the directive is not ordinary source.
    yyadvanceIn(kStateDelimited);
    if (atEnd()) return 0;
    if (yytoken != tokDelimited) return kErrInvalidOperand;
    // The delimiter did not come back on this line: skip lines up to it.
    lexStartSkip(static_cast<char>(yylval.asInt()));
    yyadvance();
    return 0;
}

int dirEnd(DirStatement&) {
    yyadvance();
    int error = 0;
    if (!atEnd()) error = emitEntry();
    // Everything after this statement is ignored, up to the end of input.
    lexStartSkip(0);
    // The skip starts even if the entry value was wrong, so the error is returned only after it.
    return error;
}

bool dirEntryGiven() { return g_entryGiven; }

void dirListingInit() { g_entryGiven = false; }
