// The derivative file "norvane.mcu" beside the tool: processor variants the
// assembler does not know by name, each described by a section of key lines.
#pragma once
#include <cstdio>

struct TargetRow;

// Line codes of the derivative file.
enum DerivativeLine {
    kDerivCategory = 0,
    kDerivEmulator = 1,
    kDerivExclude = 2,
    kDerivRange = 3,
    kDerivHeader = 4,
    kDerivEmpty = 5,
    kDerivComment = 6,
    kDerivMalformed = 7,
    kDerivEnd = 8,
};

constexpr int kDerivativeLineMax = 511;

// Trims a line in place: leading blanks, tabs and form feeds, trailing blanks
// and line feeds (trailing tabs stay). Returns its first kept character.
char* asmTrim(char* text);

// The tokenizer position the key handlers read their value from.
struct DerivativeCursor {
    char* rest;  // behind the "=" of a key line, or the host's built line
};

// Reads one line of the file into `buffer` (kDerivativeLineMax + 1 bytes) and
// classifies it; for a header, the name is left at the start of `buffer`; for
// a key line, `cursor` is placed behind the "=".
int asmReadDerivativeLine(std::FILE* file, char* buffer, DerivativeCursor& cursor);

void asmDerivativeCategory(TargetRow* row, DerivativeCursor& cursor);
void asmDerivativeExclude(TargetRow* row, DerivativeCursor& cursor);
void asmDerivativeRange(TargetRow* row, DerivativeCursor& cursor);
