/*
 * Runs one pass over the source, statement by statement. After each read, asmPass looks at
 * g_passState to pick the consumer: macro capture, the skipper for false branches, the structure
 * filter or the ordinary statement handler. Directives reach their handler through
 * dispatchDirective. The consumers share the lexer's current token in yytoken and yylval.
 * passStart sets the pass number that asmPass tests before listing.
 */
#include "qasm/core/statement/diroperands.h"
#include "qasm/core/pass/passloop.h"

#include <cstring>

#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/directives/directives.h"
#include "qasm/core/expr/expr.h"
#include "qasm/core/state/runservices.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/listing/listing.h"
#include "qasm/core/macros/macros.h"
#include "qasm/core/module/module.h"
#include "qasm/core/object/section.h"
#include "qasm/core/symbols/symbols.h"

namespace {

void defineLabel(const StatementLabel& label) {
    if (label.kind) symLabelDefine(SymbolKey{dirLabelSpace(label.kind), label.name});
}

// The directive's row is read from yylval, so the directive must still be the current token when
// this is called.
void dispatchDirective(const StatementLabel& label) {
    if (g_directiveHandler)
        g_directiveHandler(label.kind, label.name, yylval.asPtr<const void>());
    else
        yyfatali(kFatalInternalAt, "qasm", __LINE__);
}

}  // namespace

void passInitState() {
    // Clearing by bytes holds only while g_passState stays plain data without constructors.
    std::memset(&g_passState, 0, sizeof g_passState);
    miClearDescriptor();
}

void passStart(int pass) {
    g_asm.pass = pass;
    g_asm.statements = 0;
    // Options outside kOptPassKeep are dropped here, and the list switches come back on whatever
    // the previous pass left.
    g_asm.optionFlags = (g_asm.optionFlags & kOptPassKeep) | kOptListSwitches;
    lexPassStart(pass);
    lstPassStart();
    macroPassStart(pass);
    symPassStart();
    sectPassStart(pass);
    if (pass == 2) miPreparePass2();
    miStatementsPassStart();
}

void asmStatement() {
    // Kind 0 means no label. A label is held here until the next token shows who takes it:
    // instructions, directives and macro calls receive it, while the remaining cases define it
    // themselves.
    StatementLabel label{0, nullptr};
    for (;;) {
        switch (yytoken) {
        case tokInstruction: {
            const auto* row = yylval.asPtr<const InstructionRow>();
            miAssembleStatement(&label, row);
            return;
        }
        case tokDirective:
            dispatchDirective(label);
            return;
        case tokMacro:
            if (g_macroCallHandler)
                g_macroCallHandler(label.kind, label.name, yylval.asPtr<const void>());
            else
                yyfatali(kFatalInternalAt, "qasm", __LINE__);
            return;
        case tokPublicLabel:
        case tokLabel:
        case tokScopedLabel:
        case tokLocalLabel:
            // A second label ends the statement at once, and neither of the two is defined.
            if (label.kind) {
                asmError(kErrMultipleLabelsNotPermitted);
                return;
            }
            label.kind = yytoken;
            // Taken before yyadvance, which moves yylval on to the next token.
            label.name = yylval.asPtr<const char>();
            yyadvance();
            continue;
        case tokEos:
            defineLabel(label);
            if (label.kind) lstLocationOnly();
            return;
        default:
            // The label is still defined, so the bad statement does not also leave its name
            // undefined.
            defineLabel(label);
            asmError(kErrExpectedMachineAssemblerMacroCallInstruction);
            return;
        }
    }
}

// Follows nesting inside a false branch without evaluating anything. With condDepth 1 and
// skipDepth 1, a nested .if raises skipDepth to 2, its .else is ignored because 2 differs from 1,
// and its .endif brings skipDepth back to 1. The next .else or .endif then matches and goes to the
// directive handler.
void asmSkipStatement() {
    while (yytoken == tokLabel || yytoken == tokScopedLabel) yyadvance();
    if (yytoken != tokDirective) return;
    const std::int32_t number = yylval.asPtr<const DirectiveRow>()->number;
    // Labels passed over above are dropped, so the handler sees an unlabelled directive.
    StatementLabel none{0, nullptr};
    if (number == kDirElse || number == kDirElseIf) {
        if (g_passState.skipDepth == g_passState.condDepth) dispatchDirective(none);
    } else if (number == kDirEndIf) {
        if (g_passState.skipDepth == g_passState.condDepth)
            dispatchDirective(none);
        else if (g_passState.skipDepth > g_passState.condDepth)
            --g_passState.skipDepth;
    } else if (number >= kDirIfFirst && number <= kDirIfLast) {
        ++g_passState.skipDepth;
    }
}

void asmStructStatement() {
    StatementLabel label{0, nullptr};
    // With several labels the last one is kept.
    while (yytoken == tokLabel || yytoken == tokScopedLabel) {
        label.kind = yytoken;
        label.name = yylval.asPtr<const char>();
        yyadvance();
    }
    if (yytoken == tokEos) return;
    // Only the data, member, conditional and closing directives may stand in
    // a structure definition.
    static constexpr std::int32_t kAllowed[] = {3, 19, 21, 24, 25, 30, 43, 44, 50, 103, 104};
    bool allowed = false;
    // yylval is read as a directive row only for a directive token, since other tokens store other
    // types there.
    if (yytoken == tokDirective)
        for (std::int32_t n : kAllowed) allowed = allowed || yylval.asPtr<const DirectiveRow>()->number == n;
    if (!allowed) {
        asmError(kErrInstructionIllegalStructureDefinition);
        return;
    }
    dispatchDirective(label);
}

void asmPass() {
    symScopeBegin();
    symEnterDefinitions();
    miClearDecoderFlags();
    exprPassStart();
    // Lexer modes left on by the previous pass must not affect the first statement read below.
    yyflags &= ~(kLexNoEscapes | kLexNoForward);
    g_passState.functionOpen = g_passState.tagOpen = false;
    g_passState.condDepth = g_passState.structuredDepth = 0;
    g_passState.macroExpansionDepth = g_passState.macroCaptureDepth = 0;
    g_passState.structDefinition = false;
    g_passState.currentCond = nullptr;
    g_passState.condFalse = false;
    g_passState.skipDepth = 0;
    g_passState.structuredStack = nullptr;
    g_passState.generatedLines = nullptr;

    yyReadStatement();
    // A token of zero or less ends the pass.
    while (yytoken > 0) {
        g_asm.optionFlags &= ~kOptListCountMask;
        bool skipped = false;
        // Capture is tested first, so conditionals inside a macro body are captured and not acted
        // on.
        if (g_passState.macroCaptureDepth > 0) {
            if (g_macroCaptureHandler)
                g_macroCaptureHandler();
            else
                yyfatali(kFatalInternalAt, "qasm", __LINE__);
        } else if (g_passState.condFalse) {
            asmSkipStatement();
            // The .else or .endif that ends the false branch is part of the
            // block, not of the branch: the listing keeps it.
            skipped = g_passState.condFalse;
        } else if (g_passState.structDefinition) {
            asmStructStatement();
        } else {
            asmStatement();
        }
        asmPollCancel();
        // The false-branch flag must be settled before lstSourceLine, and the line is listed
        // before the next statement is read.
        if (g_asm.pass >= 2 && asmOpt(kOptListing)) {
            if (skipped)
                g_asm.optionFlags |= kOptFalseBranch;
            else
                g_asm.optionFlags &= ~kOptFalseBranch;
            lstSourceLine();
        }
        yyReadStatement();
        // Tested after the read, so the flag describes the statement about to be handled, not the
        // one just listed.
        if (g_passState.macroExpansionDepth > 0)
            g_asm.optionFlags |= kOptMacroLine;
        else
            g_asm.optionFlags &= ~kOptMacroLine;
    }

    // Whatever is still open at the end of the input is reported, each kind on its own. An
    // unfinished macro expansion is only a warning.
    if (g_passState.condDepth) asmError(kErrUnbalancedConditionalAssemblyTestPrimary);
    if (g_passState.structuredDepth) asmError(kErrUnbalancedStructuredAssemblyTestPrimary);
    if (g_passState.macroCaptureDepth) asmError(kErrUnbalancedMacroDefinitionHeader);
    if (g_passState.structDefinition) asmError(kErrUnbalancedStructureDefinitionHeader);
    if (g_passState.functionOpen) asmError(kErrUnbalancedFunctionDefinitionHeader);
    if (g_passState.tagOpen) asmError(kErrUnbalancedTagDefinitionHeader);
    if (g_passState.macroExpansionDepth) asmWarning(kWarnEndEncounteredMacroExpansion);
    // Cleared after the reports, so no open block outlives the pass.
    g_passState.condDepth = g_passState.structuredDepth = g_passState.macroCaptureDepth = 0;
    g_passState.structDefinition = g_passState.functionOpen = g_passState.tagOpen = false;
    g_passState.currentCond = nullptr;
    g_passState.condFalse = false;
    g_passState.structuredStack = nullptr;
    g_passState.generatedLines = nullptr;
    symScopeEnd();
    miCheckDecoderFlags();
}
