// The scanner of linker command files: lines, tokens, keywords and numbers.
// The first token of a line is read in command mode (keywords, paths as one
// name), every later one in expression mode.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace qlink {

enum Token : int {
    // Operator and punctuation characters are their own codes (below 256).
    kTokEol = 256,
    kTokEof,
    kTokName,
    kTokKeyword,
    kTokInt,
    kTokFloat,
    kTokEmptyQuote,
    kTokLe,
    kTokGe,
    kTokShl,
    kTokShr,
    kTokBad,  // a constant whose error was reported
};

enum ScanMode { kModeCommand = 0, kModeExpression = 1, kModeRaw = 2 };  // raw: read only

enum Keyword {
    kKwAssign = 0, kKwBank, kKwBankArea, kKwBankVector, kKwCopy, kKwDefine, kKwGroup, kKwLocate, kKwNoLoad,
    kKwOrder, kKwRange, kKeywordCount
};

constexpr std::size_t kLineMax = 664;
constexpr std::size_t kNameMax = 665;

struct ScanState {
    std::FILE* stream = nullptr;
    std::string line;
    std::size_t pos = 0;
    int tok = kTokEol;
    int keyword = -1;
    const char* name = nullptr;  // interned
    bool quoted = false;
    std::int32_t ivalue = 0;
    double fvalue = 0.0;
};

extern ScanState g_scan;

// Reads the next line of g_scan.stream (or takes `text`) and scans its first
// token in `mode`; false at the end of the file.
bool lnkReadLine(const char* text, int mode);
void lnkScan();
// One file name (quoted or a command-mode name); null when none stands here.
const char* lnkScanFileName();
int lnkKeyword(const char* name);
const char* lnkKeywordName(int index);
// The rest of the line from the current position, without its newline.
std::string lnkRestOfLine();
// True when the character after the current token is a hexadecimal digit
// (a "%" in operand position starts a constant).
bool lnkHexFollows();
void lnkHexNumber();

}  // namespace qlink
