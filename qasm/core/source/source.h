// The stack of open source files and the reading of source lines.
#pragma once
#include <cstddef>
#include <cstdio>

struct SourceRecord;

constexpr std::size_t kLineMax = 664;  // characters of one statement line

void srcPushMain(std::FILE* file, const char* path, const char* baseName);
// Back to the start of the main file for the next pass.
void srcRewindMain();
void srcCloseAll();
// Closes the file of an open source and frees what reading it took.
void srcCloseFile(SourceRecord* rec);

// Reads the next line of the innermost open file into `line` (which holds
// kLineMax + 2 bytes): the text, a line feed and a terminating zero. Include
// files that end are closed and reading goes on in the file that included
// them. Returns the line's length, or -1 at the end of the main file.
// `overflow` is set when the line was longer than kLineMax; its rest is dropped.
// An include file that ends inside a macro expansion gives kSrcResumeExpansion:
// the expansion's next line comes from the macro file.
constexpr long kSrcResumeExpansion = -2;
long srcReadLine(char* line, bool& overflow);
