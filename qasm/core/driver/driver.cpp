/*
 * Runs one assembly from argument list to exit code. asmRun calls asmAssembleFile, which resets
 * the shared state in g_asm, reads the options, then makes two passes over the source: the first
 * fills a temporary token file, which is rewound for the second. Options, counters, file handles
 * and lists all live in g_asm, so one run must end before another starts. Usage errors leave by
 * throwing AsmExit, which asmRun turns into the exit code before it cleans up and releases the
 * memory pools. Output, polling and error limits go through g_frontEnd, which must be set before
 * asmRun because asmInitState copies the limits.
 */
#include "qasm/core/driver/driver.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "platform/signals.h"
#include "platform/tempfile.h"
#include "names/arena.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/directives/directives.h"
#include "qasm/core/listing/dirlisting.h"
#include "qasm/core/interface/module_interface.h"
#include "qasm/core/macros/macros.h"
#include "qasm/core/module/module.h"
#include "qasm/core/object/section.h"
#include "names/nametable.h"
#include "qasm/core/output/output.h"
#include "qasm/core/listing/listing.h"
#include "qasm/core/pass/passloop.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/source/source.h"
#include "qasm/core/symbols/symbols.h"
#include "qasm/core/target/target.h"

AsmState g_asm;
const AsmFrontEnd* g_frontEnd = &kLibraryFrontEnd;

namespace {

// Longest formatted message, terminator included; asmOutput cuts longer text at 667 characters.
constexpr std::size_t kOutputBuffer = 668;
constexpr const char* kUsageLine =
    "Usage: %s [-?] [-a] [-d<symbol>[=<value>]] [-g] [-I <path>] [-J] [-l[<listfile>]] "
    "[-o[<objectfile>]] [-p[<processor>]] [-P] [-q] [-r] [-t] [-w] [-W] [-x] <source>\n";
constexpr std::size_t kIncludeEntryMax = 259;

// Passes text to the host's output callback with "\n" widened to "\r\n", so "a\nb" arrives as
// "a\r\nb". Without a host or a callback the text is dropped.
void libraryEmit(const char* text) {
    const DllEntryArgs* host = g_asm.host;
    if (!host || !host->output) return;
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') out += '\r';
        out += *p;
    }
    host->output(out.c_str());
}

// Reports progress through the host's optional pointers and asks whether to cancel. It acts when
// the statement count is a multiple of 2048 in pass 1 and of 128 otherwise, so a cancel request
// can wait that many statements.
void libraryPoll() {
    const DllEntryArgs* host = g_asm.host;
    if (!host) return;
    const std::int32_t n = g_asm.statements;
    if (n % (g_asm.pass == 1 ? 2048 : 128) != 0) return;
    // Pass 1 shows zero errors and warnings whatever g_asm holds; the real counts appear from pass
    // 2 on.
    if (host->errors) *host->errors = g_asm.pass == 1 ? 0 : g_asm.errors;
    if (host->warnings) *host->warnings = g_asm.pass == 1 ? 0 : g_asm.warnings;
    if (host->pass) *host->pass = g_asm.pass;
    if (host->lines) *host->lines = n;
    if (host->cancel && host->cancel() != 0) asmFatal(kFatalAssemblyCancelledUser);
}

void arenaOutOfMemory(const char* what) { asmFatal(kFatalOutMemory, what); }

bool isSymbolStart(unsigned char c) { return std::isalpha(c) || c == '.' || c == '?' || c == '_'; }
bool isSymbolChar(unsigned char c) { return isSymbolStart(c) || std::isdigit(c) || c == '$'; }

// The parameter of -d, -I and -p: the rest of the argument after leading
// white space, or else the next argument.
const char* optionParameter(char letter, int argc, char** argv, int& i) {
    const char* p = argv[i] + 2;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p) return p;
    if (i + 1 >= argc) asmUsage("Option '%c' required a parameter.", letter);
    return argv[++i];
}

// Looks the name up among the known targets first, and reads the derivative file only on a miss,
// followed by a second lookup. An empty name skips both and ends in the usage error. asmUsage
// throws, so `row` is not null when it is remembered.
void selectProcessor(char letter, const char* name) {
    TargetRow* row = nullptr;
    if (*name) {
        row = asmFindTarget(name);
        if (!row && asmReadDerivativeFile(g_asm.toolPath, name)) row = asmFindTarget(name);
    }
    if (!row) asmUsage("Option '%c': invalid parameter '%s'.", letter, name);
    asmRememberTarget(row);
}

void openSource(const char* path) {
    std::FILE* f = std::fopen(path, "r");
    if (!f) asmUsage("Cannot open '%s'", path);
    const char* slash = std::strrchr(path, '/');
    srcPushMain(f, nameIntern(path), nameIntern(slash ? slash + 1 : path));
}

// Runs at the end of a good assembly and again from asmCleanup. Clearing the handles and names
// makes the second call do nothing.
void removeTempFiles() {
    if (g_asm.tokenFile || !g_asm.tokenFileName.empty()) platform::tempRemove(g_asm.tokenFile, g_asm.tokenFileName);
    if (g_asm.macroFile || !g_asm.macroFileName.empty()) platform::tempRemove(g_asm.macroFile, g_asm.macroFileName);
    g_asm.tokenFile = g_asm.macroFile = nullptr;
    g_asm.tokenFileName.clear();
    g_asm.macroFileName.clear();
}

std::FILE* createTemp(const char* pattern, const char* mode, std::string& name) {
    std::FILE* f = platform::tempCreate(pattern, mode, name);
    if (!f) asmFatal(kFatalErrorOpeningIntermediateFile, name);
    return f;
}

}  // namespace

const AsmFrontEnd kLibraryFrontEnd = {libraryEmit, libraryPoll, kLibraryErrorLimit, kLibraryWarningLimit};

void asmOutputText(const char* text) {
    if (g_frontEnd && g_frontEnd->emit) g_frontEnd->emit(text);
}

void asmOutput(const char* format, ...) {
    char buf[kOutputBuffer];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    asmOutputText(buf);
}

void asmBanner() {
    if (!asmOpt(kOptQuiet)) asmOutput("%s Version %s.\n", kBannerName, kBannerVersion);
}

// Does not return: it throws AsmExit with code 2, and callers depend on that. The quiet option is
// cleared first so that the banner appears even after -q. A null format prints just the banner and
// the usage line.
void asmUsage(const char* format, ...) {
    g_asm.optionFlags &= ~kOptQuiet;
    asmBanner();
    if (format) {
        char buf[kOutputBuffer];
        va_list ap;
        va_start(ap, format);
        // One byte less than the buffer is offered, which keeps room for the newline that strcat
        // adds to a message cut at full length.
        std::vsnprintf(buf, sizeof buf - 1, format, ap);
        va_end(ap);
        std::strcat(buf, "\n");
        asmOutputText(buf);
    }
    asmOutput(kUsageLine, kToolName);
    throw AsmExit{2};
}

void asmPollCancel() {
    if (g_frontEnd && g_frontEnd->poll) g_frontEnd->poll();
}

void asmCleanup() {
    lstClose(false);
    srcCloseAll();
    removeTempFiles();
}

// Must run before the options are parsed, since they add to the flags, names and lists cleared
// here. The definition and include lists are dropped without freeing: their records come from the
// pools that asmRun releases.
void asmInitState() {
    g_asm.optionFlags = 0;
    g_asm.pass = 0;
    g_asm.errors = g_asm.warnings = g_asm.statements = 0;
    g_asm.errorLimit = g_frontEnd ? g_frontEnd->errorLimit : kLibraryErrorLimit;
    g_asm.warningLimit = g_frontEnd ? g_frontEnd->warningLimit : kLibraryWarningLimit;
    g_asm.objectName.clear();
    g_asm.listingName.clear();
    g_asm.definitions = nullptr;
    g_asm.includePaths = nullptr;
    g_asm.tokenFile = g_asm.macroFile = nullptr;
    g_asm.tokenFileName.clear();
    g_asm.macroFileName.clear();
    g_asm.source = nullptr;
    arenaSetFailHandler(arenaOutOfMemory);
    nameInit();
    symInit();
    asmInitTargets();
    passInitState();
    miInitInterface();
    dirInit();
    lstInitState();
    dirListingInit();
    macroInit();
    // Stays false until asmAssembleFile has selected the pass 1 target.
    g_omfUseTargetSections = false;
    g_omfOptimiseBranches = miOptimiseBranches;
}

// Parses a comma-separated list of definitions. For A=5,B="x,y",C=%1F it records A as integer 5, B
// as the text x,y and C as integer 31. A name without "=" gets integer 0. Blanks are allowed
// around names, "=" and values.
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
        // Also catches an empty argument and a trailing comma, as in "A=1,", where the loop comes
        // round with no name left.
        if (name.empty()) asmUsage("Option '%c' syntax error.", letter);
        bool valid = isSymbolStart(static_cast<unsigned char>(name[0]));
        for (unsigned char c : name) valid = valid && c < 128 && isSymbolChar(c);
        if (!valid) asmUsage("Option '%c': '%s' is not a valid symbol.", letter, name.c_str());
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
                def->value.s = nameInternN(p + 1, static_cast<std::size_t>(close - p - 1));
                p = close + 1;
            } else {
                char* v = p;
                while (*p && *p != ',' && *p != ' ' && *p != '\t') ++p;
                std::string value(v, p);
                if (value.empty()) asmUsage("Option '%c' syntax error.", letter);
                char* end = nullptr;
                errno = 0;
                // "%" marks hexadecimal. Values up to %FFFFFFFF are accepted and keep their 32
                // bits, so %FFFFFFFF is stored as -1.
                if (value[0] == '%' && value.size() > 1 && std::isxdigit(static_cast<unsigned char>(value[1]))) {
                    unsigned long long n = std::strtoull(value.c_str() + 1, &end, 16);
                    def->value.i = static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
                    if (n > 0xFFFFFFFFull) errno = ERANGE;
                } else if (value.find('.') != std::string::npos) {
                    // Tested before the decimal branch, which would stop at the point in "1.5" and
                    // have the value refused.
                    def->type = 9;
                    def->value.d = std::strtod(value.c_str(), &end);
                } else if (std::isdigit(static_cast<unsigned char>(value[0])) || value[0] == '-' || value[0] == '+') {
                    long long n = std::strtoll(value.c_str(), &end, 10);
                    def->value.i = static_cast<std::int32_t>(n);
                    // The range covers both signed and unsigned 32-bit values: 4294967295 is
                    // accepted and stored as -1, while 4294967296 and -2147483649 are refused.
                    if (n > 0xFFFFFFFFll || n < -0x80000000ll) errno = ERANGE;
                }
                // `end` is still null when no branch recognised the value, as for "abc"; a
                // non-empty rest means trailing characters, as in "12x".
                if (!end || *end || errno == ERANGE)
                    asmUsage("Option '%c': '%s' is not a valid symbol value.", letter, value.c_str());
            }
            while (*p == ' ' || *p == '\t') ++p;
        }
        for (SymbolDefinition* d = g_asm.definitions; d; d = d->next)
            if (d->name == def->name) asmUsage("Option '%c': '%s' is already defined.", letter, name.c_str());
        def->next = g_asm.definitions;
        g_asm.definitions = def;
        if (*p == ',') {
            ++p;
            continue;
        }
        if (*p) asmUsage("Option '%c' syntax error.", letter);
        return;
    }
}

// Splits at ";", trims blanks and adds a closing "/" where one is lacking: " a ;;b/" gives "a/"
// and "b/", the empty entry being skipped. Each record goes to the front, so the list runs from
// the last path given to the first.
void asmAddIncludePaths(const char* text) {
    const char* p = text;
    for (;;) {
        const char* end = std::strchr(p, ';');
        std::string entry(p, end ? end : p + std::strlen(p));
        std::size_t skip = entry.find_first_not_of(" \t");
        entry = skip == std::string::npos ? std::string() : entry.substr(skip);
        if (entry.size() > kIncludeEntryMax) entry.resize(kIncludeEntryMax);
        while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) entry.pop_back();
        if (!entry.empty()) {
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
        // Refuses a second use of the same option. -d and -I do not pass through here and may be
        // repeated.
        auto flagOption = [&](std::uint32_t bit) {
            if (g_asm.optionFlags & bit) asmUsage("Option '%c' repeated.", letter);
            g_asm.optionFlags |= bit;
        };
        // The name must be attached to the letter. In "-l out" the listing name stays empty and
        // "out" is taken as the source file.
        auto nameOption = [&](std::uint32_t bit, std::string& target) {
            flagOption(bit);
            if (arg[2]) {
                if (std::strlen(arg + 2) > kFileNameMax) asmUsage("Option '%c': invalid parameter '%s'.", letter, arg + 2);
                target = arg + 2;
            }
        };
        switch (letter) {
        // No break is needed, as asmUsage throws.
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
            asmUsage("Invalid option '%c'", std::isprint(static_cast<unsigned char>(letter)) ? letter : ' ');
        }
    }
    if (!haveSource) asmUsage("No source file specified.");
}

int asmAssembleFile(int argc, char** argv) {
    g_asm.toolPath = argc > 0 ? argv[0] : "";
    asmInitState();
    asmApplyHostTarget(argc, argv);
    asmParseOptions(argc, argv);
    asmBanner();
    asmLoadProcessorModules();

    platform::CleanupSignalScope signals;
    g_asm.tokenFile = createTemp("qasmIXXXX", "w+b", g_asm.tokenFileName);
    g_asm.macroFile = createTemp("qasmMXXXX", "w+", g_asm.macroFileName);

    // Pass 1 selects the target (DalenA when none was named) and starts from
    // its predefined sections.
    omfSetTimeStamp(static_cast<std::uint32_t>(std::time(nullptr)));
    TargetRow* target = asmDefaultTarget();
    asmSelectTarget(target);
    g_omfUseTargetSections = true;
    passStart(1);
    miPassStart(target);
    asmPass();
    lexFlushTokens();
    // The lexer's tokens are flushed first, then the stream. The check must precede the rewind,
    // which clears the stream's error indicator.
    if (std::fflush(g_asm.tokenFile) != 0) asmFatal(kFatalErrorWritingIntermediateFile);
    std::rewind(g_asm.tokenFile);
    if (asmOpt(kOptListing)) lstOpen(omfMainSourcePath(), g_asm.listingName.c_str());

    srcRewindMain();
    passStart(2);
    releasePool(1);  // the branch sites, settled between the passes
    miFillDescriptor(asmSelectedTarget()->moduleType);
    miPassStart(asmSelectedTarget());
    asmPass();
    lstClose(true);

    // Any error suppresses the object file, though the listing has been completed by then.
    if (asmOpt(kOptOutput) && g_asm.errors == 0) omfWriteOutput(omfMainSourcePath(), g_asm.objectName.c_str());

    srcCloseAll();
    removeTempFiles();
    return g_asm.errors != 0 ? 1 : 0;
}

// Exit codes are 0 for success, 1 for assembly errors, and otherwise the code carried by AsmExit.
// g_asm's counters are left in place, because the library entry reads them after the return.
int asmRun(int argc, char** argv) {
    int code;
    try {
        code = asmAssembleFile(argc, argv);
    } catch (const AsmExit& e) {
        code = e.code;
    } catch (const std::bad_alloc&) {
        // Memory outside the arena: report like the arena's own exhaustion.
        try {
            asmFatal(kFatalOutMemory, "allocate");
        } catch (const AsmExit& e) {
            code = e.code;
        }
    }
    // Files are closed before the pools go.
    asmCleanup();
    for (int pool : {3, 2, 1, 0}) releasePool(pool);
    g_asm.source = nullptr;  // its records lived in the pools
    return code;
}
