// Lines and tokens of command files. Lines are cut at 664 characters; every
// byte of a line is checked as it is read, so junk anywhere in a command
// file ends the run with fatal 7, naming the byte and where it stands. A
// file name is bytes: those from 0x80 up (folders with such names are
// common) stand inside any file name, the grave accent inside a quoted one
// (its quotes carry it); elsewhere, in names, numbers and comments, both
// stay junk, as control bytes and DEL are everywhere.
#include "qlink/scanner.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "names/nametable.h"
#include "qlink/link.h"
#include "qlink/messages.h"

namespace qlink {

ScanState g_scan;

namespace {

const char* const kKeywords[kKeywordCount] = {"assign", "bank",   "bankarea", "bankvector", "copy", "define",
                                             "group",  "locate", "noload",   "order",      "range"};

bool isBlank(int c) { return c == '\t' || c == '\r' || c == ' '; }
bool isNameStart(int c) { return c == '.' || c == '?' || c == '@' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isHex(int c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isOperator(int c) { return c != 0 && std::strchr("!#$%&'()*+,-/:;<=>[]^{|}~\\", c) != nullptr; }

bool isHigh(int c) { return c >= 0x80 && c <= 0xFF; }
constexpr int kGrave = '`';
// Junk wherever it stands; the grave accent and bytes from 0x80 up are judged
// by where they stand.
bool isJunk(unsigned char c) {
    if (c == '\t' || c == '\n' || c == '\r') return false;
    return c < 0x20 || c == 0x7F;
}

// Command-mode names carry paths: "\" and "/" separate folders, and ":",
// "~", "$", "#" and "-" may stand inside, and any byte from 0x80 up (a
// command-mode name that is no keyword names a file).
bool isCommandStart(int c) { return isNameStart(c) || c == '\\' || c == '/' || isHigh(c); }
bool isCommandChar(int c) {
    return isNameStart(c) || isDigit(c) || c == '#' || c == ':' || c == '~' || c == '$' || c == '\\' || c == '/' ||
           c == '-' || isHigh(c);
}
bool isExpressionChar(int c) { return isNameStart(c) || isDigit(c) || c == '#' || c == '$'; }

int charAt(std::size_t i) { return i < g_scan.line.size() ? static_cast<unsigned char>(g_scan.line[i]) : '\n'; }
int peek(std::size_t at = 0) { return charAt(g_scan.pos + at); }

std::size_t blanksFrom(std::size_t i) {
    while (isBlank(charAt(i))) ++i;
    return i;
}

// Where the text of the quoted name whose quote stands at `from` ends: at its
// closing quote, or at the end of the line when it has none.
std::size_t quoteClose(std::size_t from) {
    std::size_t end = from + 1;
    while (end < g_scan.line.size() && g_scan.line[end] != '"' && g_scan.line[end] != '\n') ++end;
    return end;
}

// The end of the file name that starts at `from`: a quoted one up to its
// closing quote (or the end of the line), a plain one over the command-mode
// name characters; `from` when none starts there.
std::size_t fileNameEnd(std::size_t from) {
    const int c = charAt(from);
    if (c == '"') {
        const std::size_t close = quoteClose(from);
        return charAt(close) == '"' ? close + 1 : close;
    }
    if (!isCommandStart(c)) return from;
    std::size_t end = from + 1;
    while (isCommandChar(charAt(end))) ++end;
    return end;
}

void skipBlanks() {
    while (isBlank(peek())) ++g_scan.pos;
}

const char* internName(std::size_t start, std::size_t end) {
    std::size_t n = end - start;
    if (n > kNameMax) n = kNameMax;
    return nameInternN(g_scan.line.data() + start, n);
}

// Fatal 7 for the byte at `at` of the line: the byte, what it is, and where
// it stands (the file's line and column, or the column of a text).
[[noreturn]] void junk(std::size_t at) {
    const auto c = static_cast<unsigned char>(at < g_scan.line.size() ? g_scan.line[at] : 0);
    const char* what = "is not allowed";
    if (c == 0x7F) what = "(DEL) is not allowed";
    else if (c < 0x20) what = "(a control character) is not allowed";
    else if (c == kGrave) what = "('`') is allowed only inside a quoted file name";
    else if (isHigh(c)) what = "(not ASCII) is allowed only inside a file name";
    const unsigned column = static_cast<unsigned>(at) + 1;
    const LinkInput* in = g_lnk->current;
    const std::string where = in ? lnkFormat("File '%s', line %04u, column %u", in->displayName.c_str(), in->lineCounter, column)
                                 : lnkFormat("Expression, column %u", column);
    lnkFatal(kFatalJunkByte, where.c_str(), static_cast<unsigned>(c), what);
}

// Where the one file name a line of a command file may hold stands: the
// line's first token when the line names an input, or the name after "-m"
// or "-o". Lines read in expression mode hold none.
struct Span {
    std::size_t from = 0, to = 0;
};
Span fileNameSpan(int mode) {
    if (mode != kModeCommand) return {};
    std::size_t at = blanksFrom(0);
    if (charAt(at) == '-') {
        const int letter = charAt(at + 1);
        if (letter != 'm' && letter != 'o') return {};
        at = blanksFrom(at + 2);
    }
    return {at, fileNameEnd(at)};
}

void checkLine(int mode) {
    const std::string& line = g_scan.line;
    const Span name = fileNameSpan(mode);
    const bool quoted = name.to > name.from && line[name.from] == '"';
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        const bool inName = i >= name.from && i < name.to;
        if (isJunk(c) || (isHigh(c) && !inName) || (c == kGrave && !(inName && quoted))) junk(i);
    }
}

bool parseUnsigned(const std::string& digits, unsigned radix, std::uint32_t& out) {
    std::uint64_t v = 0;
    for (char ch : digits) {
        unsigned d;
        if (ch >= '0' && ch <= '9') d = static_cast<unsigned>(ch - '0');
        else if (ch >= 'a' && ch <= 'f') d = static_cast<unsigned>(ch - 'a' + 10);
        else d = static_cast<unsigned>(ch - 'A' + 10);
        v = v * radix + d;
        if (v > 0xFFFFFFFFull) return false;
    }
    out = static_cast<std::uint32_t>(v);
    return true;
}

void setBad(int error) {
    lnkError(error);
    g_scan.tok = kTokBad;
}

// A constant from its first digit: the radix follows from its digits and an
// optional suffix (B binary, O octal, H hexadecimal).
void scanNumber() {
    const std::size_t start = g_scan.pos;
    unsigned radix = 2;
    bool binarySuffix = false, octalSuffix = false, above7 = false;
    std::string digits;
    while (true) {
        const int c = peek();
        if (c < 0x30 || c > 0x6F) break;
        if (c == '0' || c == '1') {
            if (binarySuffix) radix = 16;
        } else if (c >= '2' && c <= '7') {
            radix = binarySuffix ? 16 : (radix < 8 ? 8 : radix);
        } else if (c == '8' || c == '9') {
            radix = binarySuffix ? 16 : (radix < 10 ? 10 : radix);
            above7 = true;
        } else if (c == 'B' || c == 'b') {
            if (radix == 2 && !binarySuffix) binarySuffix = true;
            else radix = 16;
            above7 = true;
        } else if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) {
            radix = 16;
            above7 = true;
        } else if (c == 'H' || c == 'h') {
            radix = 16;
            ++g_scan.pos;
            break;
        } else if (c == 'O' || c == 'o') {
            octalSuffix = true;
            ++g_scan.pos;
            break;
        } else {
            break;
        }
        digits.push_back(static_cast<char>(c));
        ++g_scan.pos;
    }
    if (octalSuffix) {
        if (above7) return setBad(kErrRadix);
        radix = 8;
    } else if (radix == 2) {
        if (binarySuffix) digits.pop_back();
        else radix = 10;
    } else if (radix == 8) {
        radix = 10;
    }
    if (radix == 10 && peek() == '.') {
        // A decimal constant followed by "." is floating point.
        std::size_t end = g_scan.pos + 1;
        auto at = [&](std::size_t i) { return i < g_scan.line.size() ? g_scan.line[i] : '\n'; };
        while (isDigit(at(end))) ++end;
        if (at(end) == 'e' || at(end) == 'E') {
            std::size_t e = end + 1;
            if (at(e) == '+' || at(e) == '-') ++e;
            if (isDigit(at(e))) {
                while (isDigit(at(e))) ++e;
                end = e;
            }
        }
        const std::string text = g_scan.line.substr(start, end - start);
        g_scan.pos = end;
        errno = 0;
        const double v = std::strtod(text.c_str(), nullptr);
        if (errno == ERANGE && std::isinf(v)) return setBad(kErrFloatOverflow);
        g_scan.tok = kTokFloat;
        g_scan.fvalue = v;
        return;
    }
    std::uint32_t value = 0;
    if (!parseUnsigned(digits, radix, value)) return setBad(kErrIntOverflow);
    g_scan.tok = kTokInt;
    g_scan.ivalue = static_cast<std::int32_t>(value);
}

void scanToken(int mode) {
    skipBlanks();
    g_scan.quoted = false;
    g_scan.name = nullptr;
    g_scan.keyword = -1;
    const int c = peek();
    if (c == '\n' || c == ';') {
        g_scan.tok = kTokEol;
        return;
    }
    if (c == '"') {
        // An unclosed quote ends at the end of its line.
        const std::size_t start = g_scan.pos + 1;
        const std::size_t end = quoteClose(g_scan.pos);
        g_scan.pos = fileNameEnd(g_scan.pos);
        if (end == start) {
            g_scan.tok = kTokEmptyQuote;
        } else {
            g_scan.tok = kTokName;
            g_scan.quoted = true;
            g_scan.name = internName(start, end);
        }
        skipBlanks();
        return;
    }
    if (mode == kModeCommand ? isCommandStart(c) : isNameStart(c)) {
        const std::size_t start = g_scan.pos;
        ++g_scan.pos;
        while (mode == kModeCommand ? isCommandChar(peek()) : isExpressionChar(peek())) ++g_scan.pos;
        g_scan.name = internName(start, g_scan.pos);
        g_scan.tok = kTokName;
        if (mode == kModeCommand) {
            const int k = lnkKeyword(g_scan.name);
            if (k >= 0) {
                g_scan.tok = kTokKeyword;
                g_scan.keyword = k;
            }
        }
        skipBlanks();
        return;
    }
    if (isDigit(c)) {
        scanNumber();
        return;
    }
    ++g_scan.pos;
    if (c == '<' && (peek() == '=' || peek() == '<')) {
        g_scan.tok = peek() == '=' ? kTokLe : kTokShl;
        ++g_scan.pos;
        return;
    }
    if (c == '>' && (peek() == '=' || peek() == '>')) {
        g_scan.tok = peek() == '=' ? kTokGe : kTokShr;
        ++g_scan.pos;
        return;
    }
    if (isOperator(c)) {
        g_scan.tok = c;
        return;
    }
    // Only checked lines reach the scanner; anything else is junk.
    junk(g_scan.pos - 1);
}

}  // namespace

int lnkKeyword(const char* name) {
    int lo = 0, hi = kKeywordCount - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int cmp = strcasecmp(name, kKeywords[mid]);
        if (cmp == 0) return mid;
        if (cmp < 0) hi = mid - 1;
        else lo = mid + 1;
    }
    return -1;
}

const char* lnkKeywordName(int index) { return index >= 0 && index < kKeywordCount ? kKeywords[index] : ""; }

bool lnkReadLine(const char* text, int mode) {
    g_scan.line.clear();
    g_scan.pos = 0;
    if (text) {
        g_scan.line.assign(text, std::min(std::strlen(text), kLineMax));
        if (g_scan.line.empty() || g_scan.line.back() != '\n') g_scan.line.push_back('\n');
    } else {
        std::FILE* f = g_scan.stream;
        int c = EOF;
        while (g_scan.line.size() < kLineMax && (c = std::getc(f)) != EOF) {
            g_scan.line.push_back(static_cast<char>(c));
            if (c == '\n') break;
        }
        if (c == EOF && std::ferror(f)) {
            lnkFatal(kFatalRead, g_lnk->current ? g_lnk->current->fileName.c_str() : "");
        }
        if (g_scan.line.empty()) {
            g_scan.tok = kTokEof;
            return false;
        }
        if (g_scan.line.back() != '\n') {
            // A cut line: the newline of a line exactly at the limit belongs to it.
            if (g_scan.line.size() == kLineMax) {
                const int next = std::getc(f);
                if (next != '\n' && next != EOF) std::ungetc(next, f);
            }
            g_scan.line.push_back('\n');
        }
        if (g_lnk->current) ++g_lnk->current->lineCounter;
    }
    if (mode == kModeRaw) return true;
    checkLine(mode);
    scanToken(mode);
    return true;
}

void lnkScan() { scanToken(kModeExpression); }

const char* lnkScanFileName() {
    skipBlanks();
    const int c = peek();
    if (c == '"') {
        scanToken(kModeExpression);
        return g_scan.tok == kTokName ? g_scan.name : nullptr;
    }
    if (!isCommandStart(c)) return nullptr;
    const std::size_t start = g_scan.pos;
    g_scan.pos = fileNameEnd(start);
    const char* name = internName(start, g_scan.pos);
    skipBlanks();
    return name;
}

std::string lnkRestOfLine() {
    std::string rest = g_scan.line.substr(std::min(g_scan.pos, g_scan.line.size()));
    if (!rest.empty() && rest.back() == '\n') rest.pop_back();
    return rest;
}

bool lnkHexFollows() { return isHex(peek()); }

void lnkHexNumber() {
    std::string digits;
    while (isHex(peek())) {
        digits.push_back(static_cast<char>(peek()));
        ++g_scan.pos;
    }
    std::uint32_t value = 0;
    if (!parseUnsigned(digits, 16, value)) return setBad(kErrIntOverflow);
    g_scan.tok = kTokInt;
    g_scan.ivalue = static_cast<std::int32_t>(value);
}

}  // namespace qlink
