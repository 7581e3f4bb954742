#include "qasm/core/target/derivative.h"

#include <strings.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/paths.h"
#include "names/arena.h"
#include "qasm/core/state/asmstate.h"
#include "names/nametable.h"
#include "qasm/core/target/processors.h"
#include "qasm/core/target/target.h"

namespace {

constexpr std::size_t kHeaderNameMax = 32;
constexpr const char* kDerivativeFile = "norvane.mcu";

// The next token separated by the given characters; null when none.
char* nextToken(DerivativeCursor& cursor, const char* separators) {
    char* p = cursor.rest;
    if (!p) return nullptr;
    while (*p && std::strchr(separators, *p)) ++p;
    if (!*p) {
        cursor.rest = p;
        return nullptr;
    }
    char* start = p;
    while (*p && !std::strchr(separators, *p)) ++p;
    if (*p) *p++ = 0;
    cursor.rest = p;
    return start;
}

// An optional "%" (hexadecimal) and digits, optionally "K" for 1024 units.
// Returns the characters used, 0 when no number starts here.
std::size_t readNumber(const char* text, std::int64_t& value) {
    const char* p = text;
    const bool hex = *p == '%';
    if (hex) ++p;
    const char* digits = p;
    std::int64_t v = 0;
    while (hex ? std::isxdigit(static_cast<unsigned char>(*p)) : std::isdigit(static_cast<unsigned char>(*p))) {
        const int d = std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : (*p | 0x20) - 'a' + 10;
        v = static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v * (hex ? 16 : 10) + d)));
        ++p;
    }
    if (p == digits) return 0;
    if (*p == 'K' || *p == 'k') {
        v *= 1024;
        ++p;
    }
    value = v;
    return static_cast<std::size_t>(p - text);
}

void applyLine(TargetRow* row, char* line, void (*handler)(TargetRow*, DerivativeCursor&)) {
    DerivativeCursor cursor{line};
    nextToken(cursor, " \t");  // the "." or "-r" in front
    handler(row, cursor);
}

// Reads the body of a section; true when it was the wanted one.
void readBody(std::FILE* file, TargetRow* row, bool wanted, char* buffer) {
    for (;;) {
        const int c = std::fgetc(file);
        if (c == EOF) return;
        std::ungetc(c, file);
        if (c == '[') return;  // the next header is left for the scan
        DerivativeCursor cursor{nullptr};
        switch (asmReadDerivativeLine(file, buffer, cursor)) {
        case kDerivCategory:
            asmDerivativeCategory(row, cursor);
            break;
        case kDerivExclude:
            if (wanted) asmDerivativeExclude(row, cursor);
            break;
        case kDerivRange:
            if (wanted) asmDerivativeRange(row, cursor);
            break;
        case kDerivEmulator:
        case kDerivComment:
        case kDerivEmpty:
            // Blank lines inside a section are layout, not its end.
            break;
        default:
            return;
        }
    }
}

}  // namespace

char* asmTrim(char* text) {
    char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\f') ++p;
    std::size_t n = std::strlen(p);
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\n')) p[--n] = 0;
    return p;
}

int asmReadDerivativeLine(std::FILE* file, char* buffer, DerivativeCursor& cursor) {
    cursor.rest = nullptr;
    if (!std::fgets(buffer, kDerivativeLineMax + 1, file)) return kDerivEnd;
    // Files written with CR LF line ends read as on the platform they come from.
    std::size_t len = std::strlen(buffer);
    if (len >= 2 && buffer[len - 2] == '\r' && buffer[len - 1] == '\n') {
        buffer[len - 2] = '\n';
        buffer[len - 1] = 0;
    }
    char* p = asmTrim(buffer);
    if (!*p || std::strspn(p, "=") == std::strlen(p)) return kDerivEmpty;
    if (*p == '#') return kDerivComment;
    if (*p == '[') {
        char* name = p + 1;
        char* close = std::strchr(name, ']');
        if (close) *close = 0;
        name = asmTrim(name);
        const std::size_t n = std::strlen(name);
        if (n == 0 || n > kHeaderNameMax) return kDerivMalformed;
        std::memmove(buffer, name, n + 1);
        return kDerivHeader;
    }
    char* eq = std::strchr(p, '=');
    if (eq) *eq = 0;
    char* key = asmTrim(p);
    cursor.rest = eq ? eq + 1 : p + std::strlen(p);
    if (strcasecmp(key, "CATEGORY") == 0) return kDerivCategory;
    if (strcasecmp(key, "EMULATOR") == 0) return kDerivEmulator;
    if (strcasecmp(key, "EXCLUDE") == 0) return kDerivExclude;
    if (strcasecmp(key, "RANGE") == 0) return kDerivRange;
    return kDerivMalformed;
}

void asmDerivativeCategory(TargetRow* row, DerivativeCursor& cursor) {
    char* value = nextToken(cursor, " \t");
    if (!value) return;
    value = asmTrim(value);
    // The category's processor gives the instruction set; its base row
    // the unavailable directives.
    const ProcessorRow* p = procOfTargetType(procCategory(value));
    row->targetType = p->targetType;
    row->moduleType = p->moduleType();
    if (const TargetRow* base = asmFindBuiltinTarget(p->categoryBase ? p->categoryBase : p->names[0]))
        row->unavailableDirectives = base->unavailableDirectives;
}

void asmDerivativeExclude(TargetRow* row, DerivativeCursor& cursor) {
    while (char* token = nextToken(cursor, " \t,")) {
        token = asmTrim(token);
        if (!*token) continue;
        auto* node = static_cast<ExcludedMnemonic*>(allocateZero(sizeof(ExcludedMnemonic), 0));
        node->mnemonic = nameIntern(token);
        node->next = row->excluded;
        row->excluded = node;
    }
}

void asmDerivativeRange(TargetRow* row, DerivativeCursor& cursor) {
    char* space = nextToken(cursor, " \t");
    if (!space) return;
    const SpaceKeywordRow* kw = asmFindSpaceKeywordOfType(row->targetType, asmTrim(space));
    if (!kw || kw->spaceClass != 1) return;
    char* first = nextToken(cursor, " ");
    if (!first) return;
    std::int64_t a = 0, b = 0;
    std::size_t used = readNumber(first, a);
    if (!used) return;
    char* p = first + used;
    char separator = 0;
    if (*p == ',' || *p == ':') {
        separator = *p++;
        if (!*p) p = nextToken(cursor, " ");
    } else if (!*p) {
        char* next = nextToken(cursor, " ");
        if (!next || (*next != ',' && *next != ':')) return;
        separator = *next++;
        p = *next ? next : nextToken(cursor, " ");
    } else {
        return;
    }
    if (!p || !readNumber(p, b)) return;
    // A range of fewer than four units cannot hold the vector table.
    const std::int64_t size = separator == ',' ? b : b - a + 1;
    if (size < 4) return;
    const std::int64_t origin = separator == ',' ? a + b - 4 : b - 3;
    if (origin < 0 || origin > 0xFFFFFFFFll) return;
    row->vectorOrigin = static_cast<std::uint32_t>(origin);
}

bool asmReadDerivativeFile(const char* toolPath, const char* name) {
    const std::string path = platform::folderOf(toolPath ? toolPath : "") + kDerivativeFile;
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return false;
    char buffer[kDerivativeLineMax + 1];
    TargetRow scratch = *asmDerivativeRow();
    bool found = false;
    for (bool scanning = true; scanning && !found;) {
        DerivativeCursor cursor{nullptr};
        switch (asmReadDerivativeLine(file, buffer, cursor)) {
        case kDerivEmpty:
        case kDerivComment:
        case kDerivEmulator:
            break;
        case kDerivHeader: {
            const bool wanted = strcasecmp(buffer, name) == 0;
            TargetRow* row = wanted ? asmDerivativeRow() : &scratch;
            if (wanted) row->name = nameIntern(buffer);
            readBody(file, row, wanted, buffer);
            found = wanted;
            break;
        }
        default:
            scanning = false;
        }
    }
    std::fclose(file);
    return found;
}

void asmApplyHostTarget(int argc, char** argv) {
    const DllEntryArgs* host = g_asm.host;
    if (!host || !host->category) return;
    const char* name = nullptr;
    for (int i = 1; i < argc && !name; ++i)
        if (argv[i][0] == '-' && argv[i][1] == 'p') name = argv[i] + 2;
    if (!name || !*name || std::strlen(name) > 127) return;
    TargetRow* row = asmDerivativeRow();
    row->name = nameIntern(name);
    // The host's texts are copied into working lines, as the file's would be.
    std::string line = ".\t" + std::string(host->category).substr(0, 125);
    applyLine(row, line.data(), asmDerivativeCategory);
    if (host->exclude && *host->exclude) {
        std::size_t n = std::strlen(host->exclude);
        char* copy = static_cast<char*>(allocate(n + 3, 3));
        copy[0] = '.';
        copy[1] = '\t';
        std::memcpy(copy + 2, host->exclude, n + 1);
        applyLine(row, copy, asmDerivativeExclude);
    }
    for (const MemoryRange* r = host->ranges; r; r = r->next) {
        char range[128];
        std::snprintf(range, sizeof range, "-r %s %%%lx , %%%lx", r->name ? r->name : "", static_cast<unsigned long>(r->start),
                      static_cast<unsigned long>(r->size));
        applyLine(row, range, asmDerivativeRange);
    }
}
