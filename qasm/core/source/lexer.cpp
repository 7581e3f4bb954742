/*
 * Turns assembly source lines into tokens for the parser. In pass 1 yyadvance scans characters and
 * appends a record for the token to the token file; from pass 2 on it takes tokens back from those
 * records, so both passes must ask for tokens in the same way. lexPassStart resets everything for
 * a pass, yyReadStatement fetches a line and loads its first token, and yyadvance or yyadvanceIn
 * gives the following ones. Scanning hangs on the shared g_pos, a stack of texts pushed over the
 * line, and g_state, the field of the statement being read; names are looked up differently in
 * each field.
 */
#include "qasm/core/source/lexer.h"
#include "qasm/core/state/tablesearch.h"

#include <strings.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "names/arena.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/descriptor/descriptor.h"
#include "names/nametable.h"
#include "qasm/core/state/passstate.h"
#include "qasm/core/source/source.h"
#include "qasm/core/symbols/symbols.h"

extern "C" {
// The current token lives in yytoken and yylval. yyflags steers name handling and also holds the
// pushed-back mark, and yyReadStatement clears it for a new statement.
std::int16_t yytoken;
TokenValue yylval;
std::uint32_t yyflags;
}

// Links to the macro, directive and line-reading code. A hook may be null: it is tested before a
// call, and a missing lookup counts as "not found".
LexHooks g_lexHooks;

namespace {

// Character classes; every byte of 128 or more is invalid.
enum : std::uint16_t {
    // NUL falls in this class too, which is how scanMain notices the end of a pushed text.
    clsInvalid = 0,
    clsBlank = 276,
    clsLetter = 277,
    clsDigit = 278,
    clsDot = 279,
    clsEol = 280,
    clsDquote = 281,
    clsSquote = 282,
    clsSemicolon = 327,
};

// A character literal as the table's index (a plain char may be signed).
constexpr int Ch(char c) { return static_cast<unsigned char>(c); }

// Maps a 7-bit character to its class. Entries not set here stay 0, so control characters other
// than tab, newline and carriage return are invalid, and so is the backquote.
struct ClassTable {
    std::uint16_t cls[128];
    constexpr ClassTable() : cls() {
        cls[Ch('\t')] = cls[Ch('\r')] = cls[Ch(' ')] = clsBlank;
        cls[Ch('\n')] = clsEol;
        // In ASCII a lower-case letter lies 32 above its capital: 'A' is 65, 'a' is 97.
        for (int c = 'A'; c <= 'Z'; ++c) cls[c] = cls[c + 32] = clsLetter;
        cls[Ch('?')] = cls[Ch('_')] = clsLetter;
        for (int c = '0'; c <= '9'; ++c) cls[c] = clsDigit;
        cls[Ch('.')] = clsDot;
        cls[Ch('"')] = clsDquote;
        cls[Ch('\'')] = clsSquote;
        // From here on a punctuation character's class is its token code, so scanPunctuation can
        // hand the class on as the token.
        cls[Ch('(')] = tokLParen;
        cls[Ch(')')] = tokRParen;
        cls[Ch('[')] = tokLBracket;
        cls[Ch(']')] = tokRBracket;
        cls[Ch('{')] = tokLBrace;
        cls[Ch('}')] = tokRBrace;
        cls[Ch('!')] = tokBang;
        cls[Ch('<')] = tokLess;
        cls[Ch('>')] = tokGreater;
        cls[Ch('=')] = tokAssign;
        cls[Ch(':')] = tokColon;
        cls[Ch('#')] = tokPound;
        cls[Ch('@')] = tokAt;
        cls[Ch('$')] = tokDollar;
        cls[Ch('%')] = tokPercent;
        cls[Ch('&')] = tokAmp;
        cls[Ch('*')] = tokStar;
        cls[Ch('/')] = tokSlash;
        cls[Ch('+')] = tokPlus;
        cls[Ch('-')] = tokMinus;
        cls[Ch('^')] = tokCaret;
        cls[Ch('|')] = tokBar;
        cls[Ch('~')] = tokTilde;
        cls[Ch('\\')] = tokBackslash;
        cls[Ch(',')] = tokComma;
        cls[Ch(';')] = clsSemicolon;
    }
};
constexpr ClassTable kClasses;

constexpr std::uint16_t classOf(char c) {
    // The cast keeps a negative plain char from indexing before the table; the range test covers
    // the upper half.
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 128 ? kClasses.cls[u] : static_cast<std::uint16_t>(clsInvalid);
}
// Bytes no statement line may hold, by byte value: checked on every line read.
struct InvalidBytes {
    bool bad[256];
    constexpr InvalidBytes() : bad() {
        for (int i = 0; i < 256; ++i) bad[i] = classOf(static_cast<char>(i)) == clsInvalid;
    }
};
constexpr InvalidBytes kInvalidBytes;

// True when one of the first n bytes of the line is invalid: one pass without
// a branch per byte.
bool holdsInvalidByte(const char* line, long n) {
    bool bad = false;
    for (long i = 0; i < n; ++i) bad |= kInvalidBytes.bad[static_cast<unsigned char>(line[i])];
    return bad;
}
// Characters that go on a name, by byte value: [0] in the ordinary syntax
// (letters, digits, "$" and "#"), [1] in the alternative one ("." for "#").
struct NameParts {
    // "?" and "_" count as letters in the class table, so they continue a name in both syntaxes.
    bool part[2][256];
    constexpr NameParts() : part() {
        for (int i = 0; i < 256; ++i) {
            const char c = static_cast<char>(i);
            const bool common = classOf(c) == clsLetter || (c >= '0' && c <= '9') || c == '$';
            part[0][i] = common || c == '#';
            part[1][i] = common || c == '.';
        }
    }
};
constexpr NameParts kNameParts;
inline bool isLetter(char c) { return classOf(c) == clsLetter; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isHexDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// Needs a character already known to be a hex digit. Setting bit 0x20 folds capitals: 'B' (0x42)
// becomes 'b' (0x62), giving 1 + 10 = 11.
inline int hexValue(char c) { return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
inline bool altSyntax() { return asmOpt(kOptAltSyntax); }

// Token file records: code, pointer-sized value, and the suffix word of an
// instruction token. A statement-start record keeps each statement's tokens
// apart, so pass 2 never reads into another statement.
constexpr std::int16_t kRecordStatement = -2;

// One token as kept in the token file. On disk the fields are packed without padding, and the
// suffix is present only for tokInstruction.
struct Record {
    std::int16_t code;
    std::uint64_t value;
    std::uint16_t suffix;
};

// The two extra bytes hold the newline and the NUL that end a line of kLineMax characters.
char g_line[kLineMax + 2];
// Next character to scan, in g_line or in a pushed text. A pushed text is not copied, so it must
// stay alive until it has been read to its end.
const char* g_pos = g_line;
// Positions to return to, one for each text pushed and not yet used up.
const char* g_stack[kScannerStackMax];
int g_stackDepth = 0;
// Field of the statement being scanned: it decides whether a name becomes a label, an operation or
// an operand.
int g_state = kStateLabel;
// Set in pass 1 when the input runs out, and in later passes when the tokEnd record is read; from
// then on yyadvance gives tokEnd.
bool g_atEnd = false;
std::int16_t g_savedCode = 0;
TokenValue g_savedValue{};
char g_text[kTextMax + 1];
// One record read too far, a statement start or tokEnd, which readRecord gives out again before
// touching the buffer.
bool g_haveLookahead = false;
Record g_lookahead{};
char g_skipDelimiter = 0;  // delimiter of the last unterminated delimited text
int g_pendingError = 0;    // an error met while scanning, for the current token
// Stretches of the statement line (offsets, end excluded) that hold the text
// of a formal macro parameter, put there by the macro's body substitution.
std::vector<std::pair<std::size_t, std::size_t>> g_substituted;

// The token file goes through this buffer in large pieces: pass 1 appends
// records and writes it out when full; pass 2 reads it back a piece at a time.
constexpr std::size_t kTokenBufferSize = 1 << 16;
unsigned char g_tokenBuffer[kTokenBufferSize];
std::size_t g_tokenLength = 0;  // bytes held
std::size_t g_tokenPos = 0;     // pass 2: next byte to read

const struct {
    const char* word;
    std::int16_t code;
} kOperandKeywords[] = {
    {"$ISDEFED", tokIsDefed}, {"$SYMCMP", tokSymCmp}, {"$SYMLEN", tokSymLen}, {"$SYMSUB", tokSymSub},
    {"HIGH", tokHigh},        {"HIGH16", tokHigh16},  {"LOW", tokLow},        {"LOW16", tokLow16},
    {"SHL", tokShl},          {"SHR", tokShr},
};

std::int16_t operandKeyword(const char* word) {
    // The table words are in capitals, so comparing the folded first letter spares most calls of
    // strcasecmp.
    const char first = foldUpper(word[0]);
    for (const auto& k : kOperandKeywords)
        if (k.word[0] == first && strcasecmp(word, k.word) == 0) return k.code;
    // 0 means the word is no keyword.
    return 0;
}

// Record fields are stored least significant byte first.
template <typename T>
void putLittle(unsigned char* at, T v) {
    // memcpy is used because the fields are not aligned: the 8-byte value starts at offset 2 of a
    // record.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at, &v, sizeof v);
    } else {
        // Gives the same bytes on a big-endian host: 0x0102 is stored as 02 01.
        for (std::size_t i = 0; i < sizeof v; ++i) at[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(v) >> (8 * i));
    }
}
template <typename T>
T getLittle(const unsigned char* at) {
    if constexpr (std::endian::native == std::endian::little) {
        T v;
        std::memcpy(&v, at, sizeof v);
        return v;
    } else {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<std::uint64_t>(at[i]) << (8 * i);
        return static_cast<T>(v);
    }
}

// Appends one record. Pointer values are written as they are, so what they point to must stay in
// place until a later pass has read them.
void writeRecord(std::int16_t code, std::uint64_t value, std::uint16_t suffix) {
    // 2 bytes of code and 8 of value, plus 2 of suffix for an instruction. readRecord works out
    // the length from the code in the same way, so the two must change together.
    const std::size_t n = code == tokInstruction ? 12 : 10;
    // Flushing first leaves room for the whole record, so the writes below cannot run past the
    // buffer.
    if (kTokenBufferSize - g_tokenLength < n) lexFlushTokens();
    unsigned char* buf = g_tokenBuffer + g_tokenLength;
    putLittle(buf, code);
    putLittle(buf + 2, value);
    if (code == tokInstruction) putLittle(buf + 10, suffix);
    g_tokenLength += n;
}

// Makes at least `n` bytes of the token file readable from g_tokenBuffer at
// g_tokenPos, keeping the unread rest.
[[gnu::noinline]] void refillTokens(std::size_t n) {
    const std::size_t rest = g_tokenLength - g_tokenPos;
    // The unread rest may overlap its new place at the front, hence memmove.
    std::memmove(g_tokenBuffer, g_tokenBuffer + g_tokenPos, rest);
    g_tokenPos = 0;
    g_tokenLength = rest;
    if (g_asm.tokenFile)
        g_tokenLength += std::fread(g_tokenBuffer + rest, 1, kTokenBufferSize - rest, g_asm.tokenFile);
    // Too few bytes even after reading means that the token file is cut short or absent, and the
    // pass cannot go on.
    if (g_tokenLength < n) asmFatal(kFatalErrorReadingIntermediateFile);
}

// Makes sure n bytes of records are held; the refill is the rare case.
inline void fillTokens(std::size_t n) {
    if (g_tokenLength - g_tokenPos < n) refillTokens(n);
}

Record readRecord() {
    if (g_haveLookahead) {
        g_haveLookahead = false;
        return g_lookahead;
    }
    // Asks for the 10 bytes common to all records. Asking for 12 would fail on a short record at
    // the very end of the file.
    fillTokens(10);
    const unsigned char* buf = g_tokenBuffer + g_tokenPos;
    g_tokenPos += 10;
    Record r{};
    r.code = getLittle<std::int16_t>(buf);
    r.value = getLittle<std::uint64_t>(buf + 2);
    if (r.code == tokInstruction) {
        // This may shift the buffer contents, so the suffix is addressed through g_tokenPos again
        // and not through buf.
        fillTokens(2);
        r.suffix = getLittle<std::uint16_t>(g_tokenBuffer + g_tokenPos);
        g_tokenPos += 2;
    }
    return r;
}

// The current token.
void setToken(std::int16_t code, std::uintptr_t value = 0) {
    yytoken = code;
    yylval.value = value;
    // Clears any earlier suffix, so an instruction's suffix has to be set after this call.
    yylval.suffix = 0;
}
// Going through a signed pointer-sized type extends the sign, so -1 stays -1 in the wide value.
void setError(int number) { setToken(tokError, static_cast<std::uintptr_t>(static_cast<std::intptr_t>(number))); }

// Pushes a text on the scanner stack.
bool pushText(const char* text) {
    // With the stack full, g_pos stays put and the caller goes on to build an ordinary token,
    // which scanMain then replaces with error 130.
    if (g_stackDepth >= kScannerStackMax) {
        // Reported through an error token, so that pass 2 shows it.
        g_pendingError = 130;
        return false;
    }
    // Saves where to resume; scanMain and scanMacroArgument return there at the NUL of the pushed
    // text.
    g_stack[g_stackDepth++] = g_pos;
    g_pos = text;
    return true;
}

// Collects a name into g_text: letters, digits, "#" and "$" (in the
// alternative syntax ".", not "#"). Longer names are cut.
std::size_t collectName(std::size_t n) {
    // n characters are already in g_text; the rest are added after them.
    const bool* part = kNameParts.part[altSyntax() ? 1 : 0];
    for (;;) {
        const char c = *g_pos;
        if (!part[static_cast<unsigned char>(c)]) break;
        // Characters beyond kTextMax are dropped but still passed over, so scanning resumes after
        // the whole name.
        if (n < kTextMax) g_text[n++] = c;
        ++g_pos;
    }
    g_text[n] = 0;
    return n;
}

// Stops at the NUL of a pushed text without returning to the text below it, so checks made after
// it see just the current text.
void skipBlanks() {
    while (classOf(*g_pos) == clsBlank) ++g_pos;
}

// One escape after a backslash; -1 for an invalid one (g_pos moves past it).
int scanEscape() {
    const char c = *g_pos;
    // The line end is not consumed, so the caller still finds it and reports the unterminated
    // constant.
    if (c == '\n' || c == 0) return -1;
    ++g_pos;
    switch (c) {
    case '"': return 34;
    case '\'': return 39;
    case '\\': return 92;
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    default: break;
    }
    if (c >= '0' && c <= '7') {
        int v = c - '0';
        // At most three octal digits in all: \101 gives 65, while \400 gives 256 and is refused.
        for (int i = 0; i < 2 && *g_pos >= '0' && *g_pos <= '7'; ++i) v = v * 8 + (*g_pos++ - '0');
        return v > 255 ? -1 : v;
    }
    // \d takes decimal digits and \x hex digits, as many as follow: \d65 and \x41 both give 65.
    if (c == 'D' || c == 'd' || c == 'X' || c == 'x') {
        const bool hex = c == 'X' || c == 'x';
        long v = 0;
        int digits = 0;
        while (hex ? isHexDigit(*g_pos) : isDigit(*g_pos)) {
            v = v * (hex ? 16 : 10) + hexValue(*g_pos++);
            // Holding the value at 256 marks it as too large and keeps a long run of digits from
            // overflowing.
            if (v > 255) v = 256;
            ++digits;
        }
        return digits == 0 || v > 255 ? -1 : static_cast<int>(v);
    }
    // A backslash before some other character gives that character itself.
    return static_cast<unsigned char>(c);
}

// A quoted text up to `quote`; a doubled quote stands for one. Leaves the
// result in g_text and returns its length, or a negative error number.
long scanQuoted(char quote) {
    // g_pos must be just past the opening quote. Scanning goes on to the closing quote after an
    // error, so the next token starts in the right place.
    std::size_t n = 0;
    int error = 0;
    for (;;) {
        char c = *g_pos;
        // An unterminated text outranks an error noted earlier, and g_pos stays on the line end.
        if (c == '\n' || c == 0) return -(quote == '"' ? 102 : 101);
        ++g_pos;
        int v;
        if (c == quote) {
            // With quote '"', the text a""b yields a"b.
            if (*g_pos != quote) break;
            ++g_pos;
            v = static_cast<unsigned char>(quote);
        } else if (c == '\\' && !(yyflags & kLexNoEscapes)) {
            v = scanEscape();
            // The first error found is the one reported.
            if (v < 0 && !error) error = 59;
            // An escape worth 0 is an error and is not stored, since v must be above 0 to reach
            // g_text.
            if (v == 0 && !error) error = 82;
        } else {
            v = static_cast<unsigned char>(c);
        }
        if (n >= kTextMax) {
            if (!error) error = 6;
            continue;
        }
        if (v > 0) g_text[n++] = static_cast<char>(v);
    }
    g_text[n] = 0;
    // 0 is the length of an empty text, not an error.
    return error ? -error : static_cast<long>(n);
}

void scanString() {
    ++g_pos;
    long n = scanQuoted('"');
    if (n < 0) {
        setError(static_cast<int>(-n));
        return;
    }
    setToken(tokString);
    // g_text is reused by the next token, so the text is interned before it goes into the token.
    yylval.setPtr(nameInternN(g_text, static_cast<std::size_t>(n)));
}

void scanCharacter() {
    ++g_pos;
    // In the alternative syntax a quoted text of exactly one character is an integer, and any
    // other length, empty included, is a string.
    if (altSyntax()) {
        long n = scanQuoted('\'');
        if (n < 0) {
            setError(static_cast<int>(-n));
        } else if (n == 1) {
            setToken(tokInteger);
            yylval.setInt(static_cast<unsigned char>(g_text[0]));
        } else {
            setToken(tokString);
            yylval.setPtr(nameInternN(g_text, static_cast<std::size_t>(n)));
        }
        return;
    }
    // In the ordinary syntax the quotes hold one character or one escape. Unlike in scanQuoted, an
    // escape worth 0 is accepted here.
    char c = *g_pos;
    if (c == '\'' || c == '\n' || c == 0) {
        if (c == '\'') ++g_pos;
        setError(101);
        return;
    }
    ++g_pos;
    int v = static_cast<unsigned char>(c);
    int error = 0;
    if (c == '\\' && !(yyflags & kLexNoEscapes)) {
        v = scanEscape();
        if (v < 0) error = 59;
    }
    // More than one character, as in 'ab', or no closing quote.
    if (*g_pos != '\'') {
        // Skip what remains of the constant so scanning goes on after it.
        while (*g_pos != '\'' && *g_pos != '\n' && *g_pos != 0) ++g_pos;
        if (*g_pos == '\'') ++g_pos;
        // A bad escape is reported in preference to the general 101.
        setError(error ? error : 101);
        return;
    }
    ++g_pos;
    if (error) {
        setError(error);
        return;
    }
    setToken(tokInteger);
    yylval.setInt(v);
}

// Called with g_pos on a digit. It gathers the whole run of hex digits and suffix letters first,
// because the last letter decides the radix.
void scanNumber() {
    const char* start = g_pos;
    std::size_t n = 0;
    char digits[kTextMax + 1];
    for (;;) {
        const char c = *g_pos;
        const bool part = isHexDigit(c) || c == 'H' || c == 'h' || c == 'O' || c == 'o';
        if (!part) break;
        if (n < kTextMax) digits[n++] = c;
        ++g_pos;
    }
    digits[n] = 0;
    bool allDecimal = true;
    for (std::size_t i = 0; i < n; ++i) allDecimal = allDecimal && isDigit(digits[i]);
    // Only plain decimal digits can start a floating-point number. Without a point, 1E3 is taken
    // as hex, which is 483.
    if (allDecimal && *g_pos == '.') {
        // Floating point: digits, a point, digits, an optional exponent.
        ++g_pos;
        while (isDigit(*g_pos)) ++g_pos;
        if (*g_pos == 'E' || *g_pos == 'e') {
            // The exponent is taken only if a digit follows its letter and optional sign;
            // otherwise g_pos stays before the letter.
            const char* e = g_pos + 1;
            if (*e == '+' || *e == '-') ++e;
            if (isDigit(*e)) {
                while (isDigit(*e)) ++e;
                g_pos = e;
            }
        }
        std::string text(start, g_pos);
        errno = 0;
        double d = std::strtod(text.c_str(), nullptr);
        // ERANGE is also set when a number is too small; such a value is accepted, and only an
        // infinite result is an error.
        if (errno == ERANGE && std::isinf(d)) {
            setError(84);
            return;
        }
        setToken(tokFloat);
        yylval.setDouble(d);
        return;
    }
    // n is at least 1 because the caller saw a digit.
    const char last = digits[n - 1];
    int radix = 10;
    std::size_t end = n;  // digits before a suffix
    bool conflict = false;
    if (last == 'H' || last == 'h') {
        // 0FFH has the digits 0FF and gives 255.
        radix = 16;
        end = n - 1;
    } else if (last == 'O' || last == 'o') {
        // 17O gives 15. A digit outside 0 to 7, as in 18O, is a conflict and ends in error 72.
        radix = 8;
        end = n - 1;
        for (std::size_t i = 0; i < end; ++i)
            if (!(digits[i] >= '0' && digits[i] <= '7') && isHexDigit(digits[i])) conflict = true;
    } else if ((last == 'B' || last == 'b') && n > 1 &&
               std::strspn(digits, "01") == n - 1) {
        // B is also a hex digit, so it is a suffix only after nothing but 0 and 1: 101B is 5, but
        // 12B is hex 299.
        radix = 2;
        end = n - 1;
    } else if (altSyntax() && (last == 'D' || last == 'd') && n > 1 && std::strspn(digits, "0123456789") == n - 1) {
        // D is a decimal suffix only in the alternative syntax: 19D is 19 there and hex 413 in the
        // ordinary one.
        radix = 10;
        end = n - 1;
    } else {
        // Without a suffix one letter makes the number hex: 1A gives 26.
        for (std::size_t i = 0; i < n; ++i)
            if (!isDigit(digits[i])) radix = 16;
    }
    if (conflict) {
        setError(72);
        return;
    }
    std::uint64_t value = 0;
    bool overflow = false;
    for (std::size_t i = 0; i < end; ++i) {
        const char c = digits[i];
        if (!isHexDigit(c)) {
            // A suffix letter inside the digits.
            setError(5);
            return;
        }
        value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(hexValue(c));
        if (value > 0xFFFFFFFFull) {
            overflow = true;
            // Restarting from 0 keeps the 64-bit sum from overflowing on long input; the flag
            // remembers the failure.
            value = 0;
        }
    }
    if (overflow) {
        setError(85);
        return;
    }
    setToken(tokInteger);
    // The 32 bits are kept and read as signed: 0FFFFFFFFH becomes -1.
    yylval.setInt(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

// The module's tables are searched for the same few words on nearly every
// line (mnemonics, registers, conditions); the answers are kept by word for
// the pass. An answer holds only for the table it came from (rows and count),
// so another processor's tables are searched afresh.
template <typename Row>
class WordMemo {
public:
    // Marking the slots empty is enough, since find tests filled before it looks at the rest of a
    // slot.
    void clear() {
        for (Slot& s : m_slots) s.filled = false;
    }
    // The row `search` gives for `word` in the table (rows, count).
    template <typename Search>
    const Row* find(const char* word, const Row* rows, std::int32_t count, Search search) {
        std::size_t length = 0;
        unsigned hash = 0;
        while (word[length] != 0) {
            // A word of more than kWordMax characters does not fit a slot and is searched each
            // time.
            if (length == kWordMax) return search(word);
            hash = hash * 31u + static_cast<unsigned char>(word[length++]);
        }
        // One slot per hash value: words that collide replace each other, which costs a new search
        // but not a wrong answer.
        Slot& s = m_slots[(hash ^ (hash >> 7)) % kSlots];
        // Comparing length + 1 bytes includes the NUL, so MO does not match a stored MOV. Case
        // counts, so mov and MOV are kept apart.
        if (s.filled && s.rows == rows && s.count == count && std::memcmp(s.word, word, length + 1) == 0)
            return s.result;
        // A null result is stored too, so words missing from the table are also remembered.
        const Row* result = search(word);
        std::memcpy(s.word, word, length + 1);
        s.rows = rows;
        s.count = count;
        s.result = result;
        s.filled = true;
        return result;
    }

private:
    static constexpr std::size_t kSlots = 128;
    static constexpr std::size_t kWordMax = 15;
    struct Slot {
        // A copy, not a pointer, because callers pass g_text or a temporary string.
        char word[kWordMax + 1];
        const Row* rows;
        std::int32_t count;
        const Row* result;
        bool filled;
    };
    Slot m_slots[kSlots]{};
};

WordMemo<InstructionRow> g_instructionMemo;
WordMemo<RegisterRow> g_registerMemo;
WordMemo<ConditionRow> g_conditionMemo;

const InstructionRow* findInstruction(const char* word, std::uint16_t* suffix) {
    // A word with '.' may go to the module's decoder lookup, whose answer
    // can depend on more than the word: it is always searched.
    if (std::strchr(word, '.')) return miFindInstruction(word, suffix);
    *suffix = 0;
    return g_instructionMemo.find(word, g_descriptor.instructions, g_descriptor.instructionCount,
                                  [](const char* w) { return miFindInstruction(w, nullptr); });
}

const RegisterRow* findRegister(const char* word) {
    return g_registerMemo.find(word, g_descriptor.registers, g_descriptor.registerCount, miFindRegister);
}

const ConditionRow* findCondition(const char* word) {
    return g_conditionMemo.find(word, g_descriptor.conditions, g_descriptor.conditionCount, miFindCondition);
}

// Looks a name up in the operation field: macro, instruction, directive.
void lookupOperation(const char* word) {
    const void* macro = g_lexHooks.findMacro ? g_lexHooks.findMacro(word) : nullptr;
    const bool expanding = g_passState.macroExpansionDepth > 0;
    // Outside an expansion a macro hides an instruction or directive of the same name. Inside one
    // it is tried last, so a macro body can use the instruction that the macro is named after.
    if (macro && !expanding) {
        setToken(tokMacro);
        yylval.setPtr(macro);
        return;
    }
    std::uint16_t suffix = 0;
    // Cleared so that a value found here after the lookup can only come from that lookup.
    yylval.suffix = 0;
    if (const InstructionRow* row = findInstruction(word, &suffix)) {
        // Read before setToken clears it; if nonzero, it wins over the suffix returned by
        // findInstruction.
        const std::uint16_t moduleSuffix = yylval.suffix;
        setToken(tokInstruction);
        yylval.setPtr(row);
        yylval.suffix = moduleSuffix ? moduleSuffix : suffix;
        return;
    }
    if (const void* dir = g_lexHooks.findDirective ? g_lexHooks.findDirective(word) : nullptr) {
        setToken(tokDirective);
        yylval.setPtr(dir);
        return;
    }
    if (macro) {
        setToken(tokMacro);
        yylval.setPtr(macro);
        return;
    }
    // Inside a false conditional the unknown operation carries -1 in place of error 57.
    setError(g_passState.condFalse ? -1 : 57);
}

// A formal macro parameter's text replaces the name; true when it did.
bool substituteParameter(const char* name, bool colon) {
    if (g_passState.macroExpansionDepth <= 0 || (yyflags & kLexNoParams) || !g_lexHooks.formalParameter) return false;
    const char* text = g_lexHooks.formalParameter(name);
    if (!text) return false;
    // The caller has already consumed the colon, so it is put back behind the text: if parameter L
    // stands for loop, "L:" is scanned again as "loop:".
    if (colon) {
        std::size_t len = std::strlen(text);
        // Room for the text, the colon and the NUL.
        char* copy = static_cast<char*>(allocate(len + 2, 3));
        std::memcpy(copy, text, len);
        copy[len] = ':';
        copy[len + 1] = 0;
        text = copy;
    }
    return pushText(text);
}

// A name whose first character is at g_pos[-1 - already] ... collected into
// g_text. Returns true when a token was produced, false to scan again.
bool finishName(std::size_t length, bool scopedKind) {
    // Decides by g_state what the name in g_text is; false means that a text was pushed and
    // scanMain must scan again.
    std::int16_t labelCode = scopedKind ? tokScopedLabel : tokLabel;
    // Noted before the blanks are skipped, because a "." after a blank does not belong to the
    // operation word.
    const bool blankFollowed = classOf(*g_pos) == clsBlank;
    skipBlanks();
    // A lone "." is the same token as "$" in the alternative syntax.
    if (altSyntax() && length == 1 && g_text[0] == '.') {
        setToken(tokDollar);
        return true;
    }
    // A colon after the name makes it a label even in the operation field, so that case goes on
    // below.
    if (g_state == kStateOperation && *g_pos != ':') {
        // In the ordinary syntax collectName stops at ".", so the dotted rest of the operation
        // word is added here.
        if (!blankFollowed && *g_pos == '.') {
            std::size_t n = length;
            while (isLetter(*g_pos) || isDigit(*g_pos) || *g_pos == '.' || *g_pos == '#' || *g_pos == '$') {
                if (n < kTextMax) g_text[n++] = *g_pos;
                ++g_pos;
            }
            g_text[n] = 0;
            skipBlanks();
        }
        lookupOperation(g_text);
        return true;
    }
    if (g_state == kStateLabel || g_state == kStateOperation) {
        bool colon = false;
        if (*g_pos == ':') {
            ++g_pos;
            colon = true;
            // Two colons mark a public label in the alternative syntax.
            if (altSyntax() && *g_pos == ':') {
                ++g_pos;
                labelCode = tokPublicLabel;
            }
        }
        // g_state is unchanged, so the replacement is read in the same field as the name.
        if (substituteParameter(g_text, colon)) return false;
        setToken(labelCode);
        yylval.setPtr(nameIntern(g_text));
        return true;
    }
    // Operand field.
    std::int16_t rawCode = scopedKind ? tokScopedName : tokName;
    std::uint32_t space = scopedKind ? kSpaceScoped : kSpaceOrdinary;
    // name## refers to the public name space and skips parameters, registers, conditions and
    // keywords.
    if (altSyntax() && !scopedKind && g_pos[0] == '#' && g_pos[1] == '#') {
        g_pos += 2;
        rawCode = tokExternName;
        space = kSpacePublic;
    }
    if (rawCode != tokExternName && substituteParameter(g_text, false)) return false;
    if (!(yyflags & kLexRawWords) && rawCode != tokExternName) {
        const bool condFirst = asmOpt(kOptCondFirst);
        const RegisterRow* reg = nullptr;
        const ConditionRow* cond = nullptr;
        auto tryRegister = [&] {
            // The name together with the quote is tried first. If no such register exists, the
            // quote is left to start the next token.
            if (*g_pos == '\'') {
                std::string quoted = std::string(g_text) + "'";
                if ((reg = findRegister(quoted.c_str()))) {
                    ++g_pos;
                    return;
                }
            }
            reg = findRegister(g_text);
        };
        // The order matters for a word that is in both tables: the first match decides.
        if (condFirst) {
            cond = findCondition(g_text);
            if (!cond) tryRegister();
        } else {
            tryRegister();
            if (!reg) cond = findCondition(g_text);
        }
        if (reg) {
            setToken(tokRegister);
            yylval.setPtr(reg);
            return true;
        }
        if (cond) {
            setToken(tokCondition);
            yylval.setPtr(cond);
            return true;
        }
        if (std::int16_t code = operandKeyword(g_text)) {
            setToken(code);
            return true;
        }
        std::uint16_t code = miFindModuleKeyword(g_text);
        if (code != kNoModuleKeyword) {
            setToken(static_cast<std::int16_t>(code));
            return true;
        }
    }
    const char* name = nameIntern(g_text);
    // Raw names are returned as interned text, so no symbol is referred to.
    if (yyflags & (kLexRawNames | kLexRawWords)) {
        setToken(rawCode);
        yylval.setPtr(name);
        return true;
    }
    SymbolRecord* sym = symLabelRefer(SymbolKey{space, name});
    // A symbol of this kind is replaced by its text, which is scanned in its place. One whose text
    // is its own name keeps pushing until the stack is full and then yields error 130.
    if ((sym->flags & kSymSubstitution) && sym->valueType == 10 && sym->value.s) {
        if (pushText(sym->value.s)) return false;
    }
    setToken(tokSymbol);
    yylval.setPtr(sym);
    return true;
}

// "$" and the names that begin with it.
bool scanDollar() {
    ++g_pos;
    // The whole name is collected before it is judged, so $BUF is not mistaken for $B.
    g_text[0] = '$';
    std::size_t n = 1;
    while (isLetter(*g_pos) || isDigit(*g_pos) || *g_pos == '$' || (!altSyntax() && *g_pos == '#')) {
        if (n < kTextMax) g_text[n++] = *g_pos;
        ++g_pos;
    }
    g_text[n] = 0;
    if (n == 1) {
        setToken(tokDollar);
        return true;
    }
    if (n == 2 && g_text[1] == '$') {
        // The colon after $$ is optional and leaves no trace in the token.
        if (*g_pos == ':') ++g_pos;
        setToken(tokLocalLabel);
        yylval.setPtr(nameIntern("$$"));
        return true;
    }
    if (n == 2 && (g_text[1] == 'B' || g_text[1] == 'b' || g_text[1] == 'F' || g_text[1] == 'f')) {
        const char* name = nameIntern(g_text);
        // As an operand, $B or $F becomes a symbol in the local label space; in other fields, or
        // with raw names asked for, just the name is passed on.
        if (g_state == kStateOperand && !(yyflags & (kLexRawNames | kLexRawWords))) {
            setToken(tokSymbol);
            yylval.setPtr(symLabelRefer(SymbolKey{kSpaceLocalLabel, name}));
        } else {
            setToken(tokLocalRef);
            yylval.setPtr(name);
        }
        return true;
    }
    // Any other name starting with "$" is of the scoped kind.
    return finishName(n, true);
}

// Words after "^" in the alternative syntax.
std::int16_t caretWord() {
    // Works on a copy of g_pos, so an unknown word is left in place to be scanned as the next
    // token.
    const char* p = g_pos;
    char word[32];
    std::size_t n = 0;
    while (isLetter(*p) && n < 31) word[n++] = *p++;
    word[n] = 0;
    static const struct {
        const char* w;
        std::int16_t code;
    } kWords[] = {{"C", tokTilde}, {"HB", tokHigh}, {"HW", tokHigh16}, {"LB", tokLow}, {"LW", tokLow16}, {"MOD", tokPercent}};
    for (const auto& k : kWords)
        if (n && strcasecmp(word, k.w) == 0) {
            g_pos = p;
            return k.code;
        }
    // ^FOO gives a plain caret here, and FOO follows as a name.
    return tokCaret;
}

bool scanPunctuation(std::uint16_t cls) {
    // g_pos moves past the first character; two() moves it past the second only on a match, so
    // "<=" is one token and "<+" is two.
    const char c = *g_pos++;
    const char next = *g_pos;
    auto two = [&](char second, std::int16_t code) {
        if (next != second) return false;
        ++g_pos;
        setToken(code);
        return true;
    };
    switch (c) {
    case '<':
        if (two('=', tokLessEq) || two('<', tokShl)) return true;
        break;
    case '>':
        if (two('=', tokGreaterEq) || two('>', tokShr)) return true;
        break;
    case '=':
        if (two('=', tokEqEq)) return true;
        // After a label "=" acts as the .equ directive, as in X = 5. If the directive is not
        // found, it stays an ordinary assign token.
        if (altSyntax() && g_state == kStateOperation && g_lexHooks.findDirective) {
            if (const void* dir = g_lexHooks.findDirective(".equ")) {
                setToken(tokDirective);
                yylval.setPtr(dir);
                return true;
            }
        }
        break;
    case '!':
        if (two('=', tokNotEq)) return true;
        break;
    case '@':
        if (two('@', tokAtAt)) return true;
        break;
    case '&':
        if (two('&', tokAmpAmp)) return true;
        break;
    case '*':
        if (two('*', tokStarStar)) return true;
        break;
    case '|':
        if (two('|', tokBarBar)) return true;
        break;
    case '^':
        // These pairs are tried before caretWord and are accepted in both syntaxes.
        if (two('^', tokCaretCaret) || two('$', tokAmp) || two('&', tokAmp) || two('<', tokShl) ||
            two('>', tokShr) || two('|', tokBar))
            return true;
        if (altSyntax()) {
            setToken(caretWord());
            return true;
        }
        break;
    default:
        break;
    }
    setToken(static_cast<std::int16_t>(cls));
    return true;
}

void scanMain() {
    for (;;) {
        const char c = *g_pos;
        const std::uint16_t cls = classOf(c);
        switch (cls) {
        case clsInvalid:
            // The end of a pushed text: scanning resumes where it was interrupted. At the bottom
            // level the byte is in the source line itself, which is fatal.
            if (g_stackDepth > 0) {
                g_pos = g_stack[--g_stackDepth];
                continue;
            }
            asmFatal(kFatalSourceFileContainsNonASCIICharacters);
        case clsBlank:
            ++g_pos;
            // A blank before any label means the label field is empty, so the next word is an
            // operation.
            if (g_state == kStateLabel) g_state = kStateOperation;
            continue;
        case clsEol:
        case clsSemicolon:
            // g_pos is not moved, so asking again at the end of a statement gives tokEos again.
            setToken(tokEos);
            return;
        case clsDquote:
            scanString();
            break;
        case clsSquote:
            scanCharacter();
            break;
        case clsDigit:
            scanNumber();
            break;
        case clsDot:
            // With these flags "." is a token of its own; otherwise it begins a name.
            if (yyflags & (kLexRawWords | kLexDotToken)) {
                ++g_pos;
                setToken(tokDot);
                break;
            }
            [[fallthrough]];
        case clsLetter: {
            g_text[0] = c;
            ++g_pos;
            std::size_t n = collectName(1);
            // A trailing "?" makes a name scoped.
            const bool scoped = g_text[n - 1] == '?';
            if (!finishName(n, scoped)) continue;
            break;
        }
        case tokDollar:
            if (!scanDollar()) continue;
            break;
        case tokStar:
            // A "*" in the first column makes the whole line a comment. The stack test keeps this
            // from applying while a pushed text is read.
            if (g_pos == g_line && g_stackDepth == 0) {
                setToken(tokEos);
                return;
            }
            scanPunctuation(cls);
            break;
        case tokSlash:
            if (altSyntax() && g_pos[1] == '/') {
                setToken(tokEos);
                return;
            }
            scanPunctuation(cls);
            break;
        default:
            scanPunctuation(cls);
            break;
        }
        // A push failed during this token, so the error takes its place. Being an ordinary token,
        // it also goes into the token file.
        if (g_pendingError) {
            setError(g_pendingError);
            g_pendingError = 0;
        }
        // Every token but a label leads to the operand field.
        if (yytoken == tokLabel || yytoken == tokScopedLabel || yytoken == tokPublicLabel || yytoken == tokLocalLabel)
            g_state = kStateOperation;
        else
            g_state = kStateOperand;
        return;
    }
}

// The offset of `at` in the statement line, when the scanner reads the line
// itself (not a pushed text) and a parameter's text was marked in it.
bool markedLineOffset(const char* at, std::size_t* offset) {
    // Offsets count from g_line, so a position in a pushed text has none.
    if (g_substituted.empty() || g_stackDepth > 0 || at < g_line || at >= g_line + sizeof g_line) return false;
    *offset = static_cast<std::size_t>(at - g_line);
    return true;
}

// True when `at` lies inside a formal parameter's text in the statement line:
// such a text is one argument, blanks and commas included, just as an
// argument naming the formal is replaced by its whole text.
bool inSubstitutedText(const char* at) {
    std::size_t offset = 0;
    if (!markedLineOffset(at, &offset)) return false;
    for (const auto& [start, end] : g_substituted)
        if (offset >= start && offset < end) return true;
    return false;
}

// True (once) when an empty parameter text was put in at `at`: it stands
// where an argument would begin, as an argument given without text, just as
// an argument naming that formal would be.
bool takeEmptySubstitution(const char* at) {
    std::size_t offset = 0;
    if (!markedLineOffset(at, &offset)) return false;
    for (auto it = g_substituted.begin(); it != g_substituted.end(); ++it)
        if (it->first == offset && it->second == offset) {
            // The mark must go, because the caller does not move g_pos and would otherwise return
            // the same empty argument again and again.
            g_substituted.erase(it);
            return true;
        }
    return false;
}

// A comment starts at `at`: the statement ends there, as in the main scanner.
bool commentStarts(const char* at) { return *at == ';' || (altSyntax() && at[0] == '/' && at[1] == '/'); }

// Macro arguments: one argument per call, as a string token.
void scanMacroArgument() {
    for (;;) {
        while (classOf(*g_pos) == clsBlank && !inSubstitutedText(g_pos)) ++g_pos;
        char c = *g_pos;
        if (c == 0 && g_stackDepth > 0) {
            g_pos = g_stack[--g_stackDepth];
            continue;
        }
        break;
    }
    char c = *g_pos;
    const bool statementEnds = c == '\n' || c == 0 || (commentStarts(g_pos) && !inSubstitutedText(g_pos));
    // An empty parameter text counts as an argument only where no other text follows it before the
    // separator.
    if ((statementEnds || c == ',') && takeEmptySubstitution(g_pos)) {
        setToken(tokString);
        yylval.setPtr(nameIntern(""));
        return;
    }
    if (statementEnds) {
        setToken(tokEos);
        return;
    }
    if (c == ',') {
        // A comma is returned as a token of its own, not with the argument.
        ++g_pos;
        setToken(tokComma);
        return;
    }
    std::size_t n = 0;
    auto put = [&](char ch) {
        if (n < kTextMax) g_text[n++] = ch;
    };
    // The enclosing pair is dropped, so <a b> gives a b as one argument.
    if (c == '<' || c == '{') {
        const char close = c == '<' ? '>' : '}';
        ++g_pos;
        for (;;) {
            char ch = *g_pos;
            if (ch == '\n' || ch == 0) break;
            if (ch == close) {
                ++g_pos;
                break;
            }
            // In the ordinary syntax a comma ends the argument even inside brackets, unless it
            // came from a parameter's text.
            if (ch == ',' && !altSyntax() && !inSubstitutedText(g_pos)) break;
            // A backslash puts the closing character into the argument: with "<", \> stands for >.
            if (ch == '\\' && g_pos[1] == close) {
                put(close);
                g_pos += 2;
                continue;
            }
            // Quoted text is copied with its quotes, and a closing bracket inside it does not end
            // the argument.
            if (ch == '"') {
                put(ch);
                ++g_pos;
                while (*g_pos != '"' && *g_pos != '\n' && *g_pos != 0) put(*g_pos++);
                if (*g_pos == '"') put(*g_pos++);
                continue;
            }
            put(ch);
            ++g_pos;
        }
    } else {
        bool quotedWhole = c == '"';
        for (;;) {
            char ch = *g_pos;
            if (ch == '\n' || ch == 0) break;
            if ((ch == ',' || classOf(ch) == clsBlank || commentStarts(g_pos)) && !inSubstitutedText(g_pos)) break;
            if (ch == '"') {
                put(ch);
                ++g_pos;
                while (*g_pos != '"' && *g_pos != '\n' && *g_pos != 0) {
                    // \" becomes a plain quote and does not end the quoted part.
                    if (*g_pos == '\\' && g_pos[1] == '"') {
                        put('"');
                        g_pos += 2;
                        continue;
                    }
                    put(*g_pos++);
                }
                if (*g_pos == '"') put(*g_pos++);
                continue;
            }
            // One character outside quotes is enough to keep the outer quotes in place.
            quotedWhole = false;
            put(ch);
            ++g_pos;
        }
        // "ab" has n = 4 and becomes ab with n = 2. The length and end tests keep a lone or
        // unclosed quote as it is.
        if (g_state == kStateMacroArgUnquote && quotedWhole && n >= 2 && g_text[0] == '"' && g_text[n - 1] == '"') {
            std::memmove(g_text, g_text + 1, n - 2);
            n -= 2;
        }
    }
    g_text[n] = 0;
    if (g_passState.macroExpansionDepth > 0 && !(yyflags & kLexNoParams) && g_lexHooks.formalParameter) {
        // An argument that is exactly a formal's name is replaced by the actual text, which is not
        // scanned again.
        if (const char* actual = g_lexHooks.formalParameter(g_text)) {
            setToken(tokString);
            yylval.setPtr(nameIntern(actual));
            return;
        }
    }
    setToken(tokString);
    yylval.setPtr(nameInternN(g_text, n));
}

// Delimited text (state 5) and skip mode.
void scanDelimited() {
    skipBlanks();
    if (*g_pos == '\n' || *g_pos == 0) {
        setToken(tokEos);
        return;
    }
    if (asmOpt(kOptSkipMode)) {
        // The delimiter was remembered in the token value when skip mode began.
        const char delim = g_skipDelimiter;
        const char* found = std::strchr(g_pos, delim);
        // strchr with a zero delimiter finds the closing NUL, so delim is tested as well.
        if (found && delim) {
            // Skip mode ends on this line, but the rest of the line is still ignored.
            g_asm.optionFlags &= ~kOptSkipMode;
            g_pos = found + 1;
        }
        while (*g_pos != '\n' && *g_pos != 0) ++g_pos;
        setToken(tokEos);
        return;
    }
    // The first character that is not blank serves as the delimiter.
    const char delim = *g_pos++;
    const char* found = std::strchr(g_pos, delim);
    if (!found || delim == '\n') {
        while (*g_pos != '\n' && *g_pos != 0) ++g_pos;
        // No closing delimiter on this line. The token carries the delimiter too, and lexStartSkip
        // can then begin skipping the lines that follow.
        g_skipDelimiter = delim;
        setToken(tokDelimited, static_cast<unsigned char>(delim));
        return;
    }
    g_pos = found + 1;
    while (*g_pos != '\n' && *g_pos != 0) ++g_pos;
    setToken(tokEos);
}

void scanToken() {
    // Skip mode comes before g_state, so whatever field is asked for, the line is treated as
    // skipped text.
    if (asmOpt(kOptSkipMode) || g_state == kStateDelimited)
        scanDelimited();
    else if (g_state == kStateMacroArg || g_state == kStateMacroArgUnquote)
        scanMacroArgument();
    else
        scanMain();
}

}  // namespace

extern "C" void yyadvance() {
    // A pushed-back token is neither written nor read again, which keeps the records of the passes
    // in step.
    if (yyflags & kLexPushedBack) {
        yytoken = g_savedCode;
        yylval = g_savedValue;
        yyflags &= ~kLexPushedBack;
        return;
    }
    if (g_asm.pass < 2) {
        if (g_atEnd)
            setToken(tokEnd, static_cast<std::uintptr_t>(-1));
        else
            scanToken();
        // Written before the error handling below replaces the value, so the record keeps the
        // error number and a later pass can report it.
        writeRecord(yytoken, yylval.value, yylval.suffix);
    } else if (g_atEnd) {
        setToken(tokEnd, static_cast<std::uintptr_t>(-1));
    } else {
        Record r = readRecord();
        if (r.code == kRecordStatement) {
            // The statement read more tokens than pass 1 gave it.
            g_lookahead = r;
            g_haveLookahead = true;
            setToken(tokEos);
        } else {
            yytoken = r.code;
            yylval.value = static_cast<std::uintptr_t>(r.value);
            yylval.suffix = r.suffix;
            if (yytoken == tokEnd) g_atEnd = true;
        }
    }
    // Errors are not reported while a macro body is being captured. Once reported, the number is
    // replaced by -1.
    if (yytoken == tokError && g_passState.macroCaptureDepth == 0) {
        asmError(yylval.asInt());
        yylval.setInt(-1);
    }
}

// Puts the current token back and shows code in yytoken, leaving yylval alone. There is room for
// one token, so a second call before yyadvance overwrites the first.
extern "C" void yyretract(std::int16_t code) {
    g_savedCode = yytoken;
    g_savedValue = yylval;
    yyflags |= kLexPushedBack;
    yytoken = code;
}

// Reads one token as if in the given field. The old field comes back afterwards, so the change
// scanMain makes to g_state is undone. In later passes the field has no effect, as tokens come
// from records.
void yyadvanceIn(int state) {
    const int saved = g_state;
    g_state = state;
    yyadvance();
    g_state = saved;
}

void yyReadStatement() {
    yyflags = 0;
    // Pushed texts may lie in pool 3, so the stack is emptied before the pool is released.
    g_stackDepth = 0;
    if (!g_passState.generatedLines) {
        releasePool(3);
        // Pool 2 is kept as long as a macro expansion, conditional or structured block is open,
        // and both pools are kept while generated lines wait.
        if (g_passState.macroExpansionDepth == 0 && g_passState.condDepth == 0 && g_passState.structuredDepth == 0)
            releasePool(2);
    }
    bool overflow = false;
    g_substituted.clear();
    if (GeneratedLine* gen = g_passState.generatedLines) {
        // Generated lines do not advance the source line number.
        g_passState.generatedLines = gen->next;
        // Longer text is cut so that the newline and the NUL still fit.
        const std::size_t n = std::min(std::strlen(gen->text), kLineMax);
        std::memcpy(g_line, gen->text, n);
        g_line[n] = '\n';
        g_line[n + 1] = 0;
        ++g_asm.statements;
        g_asm.optionFlags |= kOptGenerated;
        if (g_asm.source) g_asm.source->marker = '*';
    } else if (!g_atEnd || g_asm.pass >= 2) {
        g_asm.optionFlags &= ~kOptGenerated;
        if (g_asm.source) g_asm.source->marker = ' ';
        long n = g_lexHooks.readLine ? g_lexHooks.readLine(g_line, overflow) : srcReadLine(g_line, overflow);
        if (n > 1 && holdsInvalidByte(g_line, n - 1)) asmFatal(kFatalSourceFileContainsNonASCIICharacters);
        if (n < 0) {
            // The end of input reads as an empty line. In later passes g_atEnd is left to the
            // tokEnd record, so that it follows the recorded tokens.
            g_line[0] = '\n';
            g_line[1] = 0;
            if (g_asm.pass < 2) g_atEnd = true;
        } else {
            ++g_asm.statements;
        }
    }
    g_pos = g_line;
    g_state = kStateLabel;
    if (g_asm.pass < 2) {
        // Goes ahead of the statement's tokens, so a later pass can find its place even if it read
        // fewer or more tokens.
        writeRecord(kRecordStatement, 0, 0);
    } else if (!g_atEnd) {
        // Skip whatever pass 1 recorded for the previous statement and this
        // statement did not read, up to this statement's start.
        for (;;) {
            Record r = readRecord();
            if (r.code == kRecordStatement) break;
            if (r.code == tokEnd) {
                // The end record must not be lost: yyadvance reads it again and sets g_atEnd.
                g_lookahead = r;
                g_haveLookahead = true;
                break;
            }
        }
    }
    if (overflow) asmError(kErrText, "Source line contains too many characters");
    yyadvance();
}

int yyPeekClass() {
    // In later passes tokens come from records and g_pos does not follow them, so there is no
    // character to look at.
    if (g_asm.pass >= 2) return 256;
    return classOf(*g_pos);
}

bool yyHexNumber() {
    // In pass 1 a call writes one record, number or not, and a later pass reads one back to reach
    // the same answer. A false result leaves yytoken unchanged.
    if (g_asm.pass >= 2) {
        if (g_atEnd) return false;
        Record r = readRecord();
        if (r.code == kRecordStatement) {
            g_lookahead = r;
            g_haveLookahead = true;
            return false;
        }
        if (r.code != tokInteger && r.code != tokError) return false;
        yytoken = r.code;
        yylval.value = static_cast<std::uintptr_t>(r.value);
        yylval.suffix = 0;
        if (yytoken == tokError) {
            asmError(yylval.asInt());
            yylval.setInt(-1);
        }
        return true;
    }
    const char* p = g_pos;
    int radix = 0;
    // The alternative syntax allows a radix in front: (2)101 is 5 and (8)17 is 15.
    if (altSyntax() && p[0] == '(' && (p[1] == '2' || p[1] == '8') && p[2] == ')') {
        radix = p[1] - '0';
        p += 3;
    } else if (isHexDigit(p[0])) {
        radix = 16;
    }
    auto digitOk = [radix](char c) { return radix == 16 ? isHexDigit(c) : c >= '0' && c < '0' + radix; };
    if (!radix || !digitOk(*p)) {
        // Stands for "no number here": when read back, its code is neither integer nor error, so
        // the call returns false again.
        writeRecord(tokPercent, 0, 0);
        return false;
    }
    std::uint64_t value = 0;
    bool overflow = false;
    while (digitOk(*p)) {
        value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(hexValue(*p++));
        if (value > 0xFFFFFFFFull) overflow = true, value = 0;
    }
    // Moved only after a number was found; otherwise the text is left for the next token.
    g_pos = p;
    if (overflow)
        setError(85);
    else {
        setToken(tokInteger);
        yylval.setInt(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
    }
    writeRecord(yytoken, yylval.value, 0);
    // Pass 1 only records the error here; it is reported when the record is read back.
    if (yytoken == tokError) yylval.setInt(-1);
    return true;
}

// Must run before the first statement of a pass. It drops buffered records, so pass 1 needs
// lexFlushTokens first or its last tokens are lost.
void lexPassStart(int) {
    g_instructionMemo.clear();
    g_registerMemo.clear();
    g_conditionMemo.clear();
    g_tokenLength = g_tokenPos = 0;
    g_atEnd = false;
    g_haveLookahead = false;
    g_stackDepth = 0;
    g_state = kStateLabel;
    g_skipDelimiter = 0;
    g_pendingError = 0;
    yyflags = 0;
    yytoken = 0;
    yylval = TokenValue{};
    // An empty line, so the scanner has something valid to look at before the first read.
    g_line[0] = '\n';
    g_line[1] = 0;
    g_pos = g_line;
}

// The buffer is reused, so the text is good until the next yyReadStatement.
const char* lexCurrentLine() { return g_line; }

void lexFlushTokens() {
    if (g_tokenLength == 0) return;
    // A short write is fatal, because later passes depend on the complete file.
    if (!g_asm.tokenFile || std::fwrite(g_tokenBuffer, 1, g_tokenLength, g_asm.tokenFile) != g_tokenLength)
        asmFatal(kFatalErrorWritingIntermediateFile);
    g_tokenLength = 0;
}

// Skipping lasts until scanDelimited meets the delimiter on some later line.
void lexStartSkip(char delimiter) {
    g_skipDelimiter = delimiter;
    g_asm.optionFlags |= kOptSkipMode;
}

// False means the stack is full. The text is not copied and must outlive its scanning.
bool lexPushText(const char* text) { return pushText(text); }

void lexMarkSubstituted(std::size_t start, std::size_t end) {
    // Offsets refer to the current line and start == end marks an empty text. yyReadStatement
    // clears the list just before it fetches a line, so marks made earlier are lost.
    if (start <= end) g_substituted.emplace_back(start, end);
}
