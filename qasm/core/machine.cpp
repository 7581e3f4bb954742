/*
 * Gathers pointers to the assembler's token, pass and section state and to its symbol, lexer and
 * message functions in one shared table. miInitInterface must fill it before users of miInterface
 * rely on its entries.
 */
#include "qasm/core/machine.h"

#include "qasm/core/arena.h"
#include "qasm/core/diag.h"
#include "qasm/core/lexer.h"
#include "qasm/core/section.h"

namespace {
MachineInterface g_machine;
}

MachineInterface* miInterface() { return &g_machine; }

void miInitInterface() {
    MachineInterface& m = g_machine;
    // Clears the whole table first, so a field not filled below loses any earlier value.
    m = MachineInterface{};
    m.token = &yytoken;
    m.value = &yylval;
    m.lexFlags = &yyflags;
    m.passWords = &g_asm;
    m.descriptor = &g_descriptor;
    m.currentSection = &g_currentSection;
    m.allocate = allocate;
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
}
