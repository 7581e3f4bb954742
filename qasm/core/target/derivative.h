// The derivative file "norvane.mcu" beside the tool: processor variants the
// assembler does not know by name, each described by a section of key lines.
#pragma once
#include <cstdio>
#include <string>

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

// The file as it is read: where a fault stands and what it quotes.
struct DerivativeReader {
    std::FILE* file = nullptr;
    int line = 0;           // of the line read last, from 1
    bool lineEnded = true;  // the line before ended with its line end
    bool cut = false;       // the last line read has no line end: the file stops inside it
    int failed = 0;         // the error number of a failed read
    bool header = false;    // the line read last is a header (its name may be malformed)
    std::string text;       // its start, trimmed, for a message
};

// Reads one line of the file into `buffer` (kDerivativeLineMax + 1 bytes) and
// classifies it; for a header, the name is left at the start of `buffer`; for
// a key line, `cursor` is placed behind the "=".
int asmReadDerivativeLine(DerivativeReader& reader, char* buffer, DerivativeCursor& cursor);

// False when the value is missing (nothing changes) or no category keyword
// (the row takes the default category, as a host's description has it).
bool asmDerivativeCategory(TargetRow* row, DerivativeCursor& cursor);
void asmDerivativeExclude(TargetRow* row, DerivativeCursor& cursor);
enum class DerivativeRange {
    Applied,
    NoEffect,   // a space the category lacks or does not place vectors in, or too small for them
    Malformed,  // no space, or numbers and separator not of the two forms
};
DerivativeRange asmDerivativeRange(TargetRow* row, DerivativeCursor& cursor);

// What the file beside the tool says of a processor name: found (the
// derivative row filled), or why not, naming the file and the line.
struct DerivativeLookup {
    bool found;
    std::string why;
};
DerivativeLookup asmReadDerivativeFile(const char* toolPath, const char* name);
