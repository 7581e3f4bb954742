/*
 * Builds the single record of pointers through which processor modules call the core.
 * miInitInterface has to run before miInterface's result is handed to a module entry, as
 * miFillDescriptor does, because until then the slots are null. Every caller gets the same
 * address, so a module may keep it.
 */
#include "qasm/core/interface/module_interface.h"
#include "qasm/core/module/module.h"
#include "qasm/core/expr/expr.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/symbols/symbols.h"

#include "names/arena.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/matchers/matchers.h"
#include "qasm/core/object/section.h"

namespace {
MachineInterface g_machine;
}

MachineInterface* miInterface() { return &g_machine; }

void miInitInterface() {
    MachineInterface& m = g_machine;
    // Starting from an empty record leaves any slot not assigned below null instead of stale.
    m = MachineInterface{};
    // The state slots hold addresses, not copies, so a module sees each new token, pass number or
    // section without the record being refilled.
    m.token = &yytoken;
    m.value = &yylval;
    m.lexFlags = &yyflags;
    m.passWords = &g_asm;
    m.descriptor = &g_descriptor;
    // A pointer to the pointer: the module must dereference it at each use, since the current
    // section can change between statements.
    m.currentSection = &g_currentSection;
    m.miDDirLookup = miDDirLookup;
    m.allocate = allocate;
    m.expressioneval = expressioneval;
    m.exprTreeArith = exprTreeArith;
    m.exprTypeEval = exprTypeEval;
    m.MatchAbsInt = MatchAbsInt;
    m.MatchAddress = MatchAddress;
    m.MatchColon = MatchColon;
    m.MatchComma = MatchComma;
    m.MatchLiteral = MatchLiteral;
    m.MatchLParen = MatchLParen;
    m.MatchPage = MatchPage;
    m.MatchRegAddr = MatchRegAddr;
    m.MatchPound = MatchPound;
    m.MatchRelative = MatchRelative;
    m.MatchRParen = MatchRParen;
    m.omfAccumBegin = omfAccumBegin;
    m.omfAccumEnd = omfAccumEnd;
    m.omfAdjustRLDList = omfAdjustRLDList;
    m.omfEmitByte = omfEmitByte;
    m.omfEmitBytes = omfEmitBytes;
    m.omfEmitWord = omfEmitWord;
    m.omfEmitWords = omfEmitWords;
    m.omfEmitLong = omfEmitLong;
    m.omfEmitLongs = omfEmitLongs;
    m.omfMarkBranch = omfMarkBranch;
    m.symLabelDefine = symLabelDefine;
    m.symLabelRefer = symLabelRefer;
    m.yyadvance = yyadvance;
    m.yyretract = yyretract;
    m.yyerror1 = yyerror1;
    m.yyerrorr = yyerrorr;
    m.yyerrors = yyerrors;
    m.yyfatal1 = yyfatal1;
    m.yyfatali = yyfatali;
    m.yywarning1 = yywarning1;
    m.yywarningc = yywarningc;
    m.omfSettledBranch = omfSettledBranch;
}
