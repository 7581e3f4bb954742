// The command line: options, -d definitions, -I paths, the target and the
// source file. Every fault is a usage report (exit code 2).
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "names/arena.h"
#include "names/nametable.h"
#include "platform/regular_file.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/driver/driver.h"
#include "qasm/core/source/source.h"
#include "qasm/core/target/derivative.h"
#include "qasm/core/target/target.h"

namespace {

// Walks the argument list once, left to right, and turns it into settings in g_asm: flag bits,
// output names, a list of definitions, a list of include paths and the main source.
// asmParseOptions owns the loop and hands option text to the helpers, which split and check it
// themselves. No helper returns a fault, because asmUsage throws, so code after a check may rely
// on it. The flags and lists must be empty beforehand, which asmInitState sees to, since repeats
// are detected from them.
constexpr std::size_t kIncludeEntryMax = 259;

bool isSymbolStart(unsigned char c) { return std::isalpha(c) || c == '.' || c == '?' || c == '_'; }
bool isSymbolChar(unsigned char c) { return isSymbolStart(c) || std::isdigit(c) || c == '$'; }

// The parameter of -d, -I and -p: the rest of the argument after leading
// white space, or else the next argument.
const char* optionParameter(char letter, int argc, char** argv, int& i) {
    const char* p = argv[i] + 2;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p) return p;
    if (i + 1 >= argc) asmUsage("Option '%c' required a parameter.", letter);
    // i is the caller's loop index, so the argument taken here is not read again as an option or
    // source. It is taken whatever it starts with: `-I -q` makes `-q` the path.
    return argv[++i];
}

void selectProcessor(char letter, const char* name) {
    TargetRow* row = nullptr;
    DerivativeLookup lookup{false, {}};
    if (*name) {
        row = asmFindTarget(name);
        if (!row) {
            // A name the table does not know may still come from a derivative file; when one was
            // found, the table is asked again for the row. An empty name skips both steps and ends
            // in the refusal below.
            lookup = asmReadDerivativeFile(g_asm.toolPath, name);
            if (lookup.found) row = asmFindTarget(name);
        }
    }
    // A name the file was asked for is refused with what the file said.
    if (!row && !lookup.why.empty())
        asmUsage("Option '%c': invalid parameter '%s'.\n%s", letter, name, lookup.why.c_str());
    if (!row) asmUsage("Option '%c': invalid parameter '%s'.", letter, name);
    asmRememberTarget(row);
}

// Only a regular file is a source: pass 2 reads it again from its start, and
// a folder, FIFO or device cannot be read twice (or ever ends). Opened
// without waiting, so that a FIFO without a writer cannot hold the run.
std::FILE* openRegularFile(const char* path) {
    const int fd = platform::OpenRegularFile(path);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "r");
    // Until fdopen succeeds the descriptor belongs to this function; afterwards the stream owns
    // it.
    if (!f) ::close(fd);
    return f;
}

void openSource(const char* path) {
    std::FILE* f = openRegularFile(path);
    if (!f) asmUsage("Cannot open '%s'", path);
    const char* slash = std::strrchr(path, '/');
    // For `src/a.asm` the two names are `src/a.asm` and `a.asm`; without a slash they are the
    // same.
    srcPushMain(f, nameIntern(path), nameIntern(slash ? slash + 1 : path));
}

}  // namespace

// Reads a comma-separated list in one pass: `A=5, B, C="x y"` gives A the integer 5, B the integer
// 0 and C a text.
void asmDefineOption(char letter, const char* text) {
    std::size_t len = std::strlen(text);
    char* copy = static_cast<char*>(allocate(len + 1, 3));
    std::memcpy(copy, text, len + 1);
    char* p = copy;
    for (;;) {
        while (*p == ' ' || *p == '\t') ++p;
        char* sym = p;
        while (*p && *p != '=' && *p != ',' && *p != ' ' && *p != '\t') ++p;
        std::string name(sym, p);
        while (*p == ' ' || *p == '\t') ++p;
        if (name.empty()) asmUsage("Option '%c' syntax error.", letter);
        bool valid = isSymbolStart(static_cast<unsigned char>(name[0]));
        // The bound of 128 holds whatever the locale counts as a letter.
        for (unsigned char c : name) valid = valid && c < 128 && isSymbolChar(c);
        if (!valid) asmUsage("Option '%c': '%s' is not a valid symbol.", letter, name.c_str());
        // The record joins g_asm.definitions only after its value and the duplicate check have
        // passed.
        auto* def = static_cast<SymbolDefinition*>(allocateZero(sizeof(SymbolDefinition), 0));
        def->name = nameIntern(name.c_str());
        def->type = 1;
        def->value.i = 0;
        if (*p == '=') {
            ++p;
            while (*p == ' ' || *p == '\t') ++p;
            if (*p == '"') {
                char* close = std::strchr(p + 1, '"');
                if (!close) asmUsage("Option '%c' missing closing quote.", letter);
                def->type = 10;
                // The text runs to the next quote, with no escapes, so commas and blanks inside it
                // are kept and `""` is an empty text.
                def->value.s = nameInternN(p + 1, static_cast<std::size_t>(close - p - 1));
                p = close + 1;
            } else {
                char* v = p;
                while (*p && *p != ',' && *p != ' ' && *p != '\t') ++p;
                std::string value(v, p);
                if (value.empty()) asmUsage("Option '%c' syntax error.", letter);
                char* end = nullptr;
                // The strto functions set errno on overflow but do not clear it, and the 32-bit
                // range tests below use the same signal.
                errno = 0;
                if (value[0] == '%' && value.size() > 1 && std::isxdigit(static_cast<unsigned char>(value[1]))) {
                    unsigned long long n = std::strtoull(value.c_str() + 1, &end, 16);
                    // `%FFFFFFFF` is 4294967295 and is stored as -1, the same 32 bits;
                    // `%100000000` is one past the limit and is refused.
                    def->value.i = static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
                    if (n > 0xFFFFFFFFull) errno = ERANGE;
                } else if (value.find('.') != std::string::npos) {
                    def->type = 9;
                    def->value.d = std::strtod(value.c_str(), &end);
                } else if (std::isdigit(static_cast<unsigned char>(value[0])) || value[0] == '-' || value[0] == '+') {
                    long long n = std::strtoll(value.c_str(), &end, 10);
                    def->value.i = static_cast<std::int32_t>(n);
                    // Signed and unsigned 32-bit spellings both pass, from -2147483648 up to
                    // 4294967295.
                    if (n > 0xFFFFFFFFll || n < -0x80000000ll) errno = ERANGE;
                }
                // end is still null when no branch took the value, as for `abc`; for `12x` it
                // points at the leftover `x`.
                if (!end || *end || errno == ERANGE)
                    asmUsage("Option '%c': '%s' is not a valid symbol value.", letter, value.c_str());
            }
            while (*p == ' ' || *p == '\t') ++p;
        }
        // Interned names are compared by address. The list also holds the names of earlier -d
        // options, so a repeat across options is caught.
        for (SymbolDefinition* d = g_asm.definitions; d; d = d->next)
            if (d->name == def->name) asmUsage("Option '%c': '%s' is already defined.", letter, name.c_str());
        def->next = g_asm.definitions;
        g_asm.definitions = def;
        // Another name must follow a comma: `A=1,` comes round with an empty name and is a syntax
        // error.
        if (*p == ',') {
            ++p;
            continue;
        }
        if (*p) asmUsage("Option '%c' syntax error.", letter);
        return;
    }
}

// Splits at semicolons and trims blanks, so `inc; lib/` adds `inc/` and `lib/`. Records are pushed
// at the head, which leaves `lib/` first in the list.
void asmAddIncludePaths(const char* text) {
    const char* p = text;
    for (;;) {
        const char* end = std::strchr(p, ';');
        std::string entry(p, end ? end : p + std::strlen(p));
        std::size_t skip = entry.find_first_not_of(" \t");
        entry = skip == std::string::npos ? std::string() : entry.substr(skip);
        // Cut before the trailing blanks are trimmed, so that a blank left at the cut goes too.
        if (entry.size() > kIncludeEntryMax) entry.resize(kIncludeEntryMax);
        while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) entry.pop_back();
        if (!entry.empty()) {
            // An entry already 259 long gets no slash, since one more character would pass the
            // limit.
            if (entry.back() != '/' && entry.back() != '\\' && entry.size() < kIncludeEntryMax) entry += '/';
            auto* rec = static_cast<IncludePath*>(allocateZero(sizeof(IncludePath), 0));
            rec->path = nameIntern(entry.c_str());
            rec->next = g_asm.includePaths;
            g_asm.includePaths = rec;
        }
        if (!end) return;
        p = end + 1;
    }
}

void asmParseOptions(int argc, char** argv) {
    if (argc < 2) asmUsage("No source file specified.");
    bool haveSource = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-') {
            if (haveSource) asmUsage("Extra source file '%s'", arg);
            openSource(arg);
            haveSource = true;
            continue;
        }
        const char letter = arg[1];
        // The bit itself records that the option was seen. -d and -I do not come through here and
        // may be given repeatedly.
        auto flagOption = [&](std::uint32_t bit) {
            if (g_asm.optionFlags & bit) asmUsage("Option '%c' repeated.", letter);
            g_asm.optionFlags |= bit;
        };
        // Any length the system takes: the name is kept whole and only ever opened.
        auto nameOption = [&](std::uint32_t bit, std::string& target) {
            flagOption(bit);
            // A name counts only when attached: `-lout.lst` sets it, while in `-l out.lst` the
            // second argument is taken as the source.
            if (arg[2]) target = arg + 2;
        };
        switch (letter) {
        // No break is needed, as asmUsage does not return; the null format leaves out the fault
        // text.
        case '?': asmUsage(nullptr);
        case 'a': flagOption(kOptAbsolute); break;
        case 'd': asmDefineOption(letter, optionParameter(letter, argc, argv, i)); break;
        case 'g':
            flagOption(kOptDebugSym);
            g_asm.optionFlags |= kOptDebugLines;
            break;
        case 'I': asmAddIncludePaths(optionParameter(letter, argc, argv, i)); break;
        case 'J': flagOption(kOptRelax); break;
        case 'l': nameOption(kOptListing, g_asm.listingName); break;
        case 'o': nameOption(kOptOutput, g_asm.objectName); break;
        case 'p': {
            flagOption(kOptProcessor);
            selectProcessor(letter, optionParameter(letter, argc, argv, i));
            break;
        }
        case 'P': flagOption(kOptAltSyntax); break;
        case 'q': flagOption(kOptQuiet); break;
        case 'r': flagOption(kOptRefCounts); break;
        case 't': flagOption(kOptSymTable); break;
        case 'w': flagOption(kOptNoWarnings); break;
        case 'W': flagOption(kOptWarnError); break;
        case 'x': flagOption(kOptXref); break;
        default:
            // A lone `-` has a zero letter and lands here, shown as a blank.
            asmUsage("Invalid option '%c'", std::isprint(static_cast<unsigned char>(letter)) ? letter : ' ');
        }
    }
    if (!haveSource) asmUsage("No source file specified.");
}

