// The directive handlers of the data, section, symbol, structure and debug
// directives, and the binding of every directive number to its handler (the
// rows, the table and the frame are in statement/statement.h).
#pragma once
#include <cstdint>

#include "qasm/core/statement/statement.h"

// Runs one directive statement; the current token is the directive.
void asmDirective(std::int32_t labelKind, const char* labelName, const void* row);

// Installs the table lookup in the lexer and asmDirective in the pass loop,
// and clears every disabled mark. Called once per run.
void dirInit();

// The optional "[" count "]" prefix of a data operand; count 1 without it.
// Returns 0 or an error number (105 for a missing "]").
int dirRepeatCount(std::int32_t* count);


// Data and storage directives.
int dirByte(DirStatement& st);
int dirInt(DirStatement& st);
int dirTrio(DirStatement& st);
int dirLong(DirStatement& st);
int dirBlong(DirStatement& st);
int dirFloat(DirStatement& st);
int dirFixed(DirStatement& st);
int dirBfixed(DirStatement& st);
int dirLfixed(DirStatement& st);
int dirAscii(DirStatement& st);
int dirBlkb(DirStatement& st);
int dirBlkw(DirStatement& st);
int dirBlkl(DirStatement& st);
int dirDs(DirStatement& st);
int dirBlock(DirStatement& st);
int dirSpace(DirStatement& st);

// Section, origin, alignment and target directives.
int dirText(DirStatement& st);
int dirBss(DirStatement& st);
int dirUsect(DirStatement& st);
int dirSect(DirStatement& st);
int dirSection(DirStatement& st);
int dirAsect(DirStatement& st);
int dirSblock(DirStatement& st);
int dirDefine(DirStatement& st);
int dirOrg(DirStatement& st);
int dirAlign(DirStatement& st);
int dirEven(DirStatement& st);
int dirCpu(DirStatement& st);
int dirTarget(DirStatement& st);
int dirDefine(DirStatement& st);
int dirMmregs(DirStatement& st);
int dirRomsize(DirStatement& st);
int dirVector(DirStatement& st);
// Forgets the `.romsize` and `.vector` of an earlier run.
void dirResetVectorState();

