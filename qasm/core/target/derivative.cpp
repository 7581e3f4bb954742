#include "qasm/core/target/derivative.h"

#include <strings.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/paths.h"
#include "platform/regular_file.h"
#include "qasm/core/diag/diag.h"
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

// A host's text as a key line's value: what the handler finds wrong is not
// the host's concern (its description is taken as given).
template <typename Handler>
void applyLine(TargetRow* row, char* line, Handler handler) {
    DerivativeCursor cursor{line};
    nextToken(cursor, " \t");  // the "." or "-r" in front
    (void)handler(row, cursor);
}

// The longest part of a line a message quotes.
constexpr std::size_t kQuotedMax = 60;

// One scan of the file for one name. Every fault met on the way ends the scan
// with the line it is on: a line the scan cannot read might have held the
// section, and a section it cannot read whole would make the chip another.
class Scan {
public:
    Scan(std::FILE* file, const std::string& path, const char* name) : path_(path), name_(name) { reader_.file = file; }

    DerivativeLookup run() {
        char buffer[kDerivativeLineMax + 1];
        for (;;) {
            DerivativeCursor cursor{nullptr};
            const int code = asmReadDerivativeLine(reader_, buffer, cursor);
            if (reader_.failed) return fault(kDerivFileReadFailed, {std::strerror(reader_.failed)}, false);
            if (reader_.cut) return fault(kDerivFileLineCut, {}, true);
            switch (code) {
            case kDerivEnd:
                if (inWanted_) return endOfWanted();
                // A whole file that lacks the name is no fault of the file:
                // the -p option says the name is invalid, and no more.
                return DerivativeLookup{false, {}};
            case kDerivEmpty:
            case kDerivComment:
            case kDerivEmulator:
                break;  // blank lines inside a section are layout, not its end
            case kDerivHeader:
                if (inWanted_) return endOfWanted();
                inSection_ = true;
                inWanted_ = strcasecmp(buffer, name_) == 0;
                if (inWanted_) {
                    headerLine_ = reader_.line;
                    asmDerivativeRow()->name = nameIntern(buffer);
                }
                break;
            case kDerivMalformed:
                return fault(reader_.header ? kDerivFileBadSectionName : kDerivFileUnknownLine, {reader_.text}, true);
            default:  // a key line
                if (!inSection_) return fault(kDerivFileKeyOutsideSection, {reader_.text}, true);
                if (inWanted_ && !applyKey(code, cursor)) return DerivativeLookup{false, why_};
            }
        }
    }

private:
    // A key of the wanted section; false when its value would describe another chip.
    bool applyKey(int code, DerivativeCursor& cursor) {
        TargetRow* row = asmDerivativeRow();
        switch (code) {
        case kDerivCategory:
            if (!asmDerivativeCategory(row, cursor)) {
                why_ = faultText(kDerivFileUnknownCategory, {reader_.text}, true);
                return false;
            }
            hasCategory_ = true;
            return true;
        case kDerivExclude:
            asmDerivativeExclude(row, cursor);
            return true;
        case kDerivRange:
            if (asmDerivativeRange(row, cursor) == DerivativeRange::Malformed) {
                why_ = faultText(kDerivFileBadRange, {reader_.text}, true);
                return false;
            }
            return true;
        default:
            return true;
        }
    }

    DerivativeLookup endOfWanted() {
        // Without its category the row would stay the processor it started as.
        if (!hasCategory_) {
            reader_.line = headerLine_;
            return fault(kDerivFileNoCategory, {asmDerivativeRow()->name}, true);
        }
        return DerivativeLookup{true, {}};
    }

    std::string faultText(int number, std::initializer_list<DiagArg> args, bool withLine) const {
        char line[32] = "";
        if (withLine) std::snprintf(line, sizeof line, " line %04d:", reader_.line);
        return path_ + ":" + line + " " + diagFormat(kDerivativeFileTexts[number], args);
    }
    DerivativeLookup fault(int number, std::initializer_list<DiagArg> args, bool withLine) const {
        return DerivativeLookup{false, faultText(number, args, withLine)};
    }

    DerivativeReader reader_;
    std::string path_;
    const char* name_;
    std::string why_;
    bool inSection_ = false;
    bool inWanted_ = false;
    bool hasCategory_ = false;
    int headerLine_ = 0;
};

}  // namespace

char* asmTrim(char* text) {
    char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\f') ++p;
    std::size_t n = std::strlen(p);
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\n')) p[--n] = 0;
    return p;
}

int asmReadDerivativeLine(DerivativeReader& reader, char* buffer, DerivativeCursor& cursor) {
    cursor.rest = nullptr;
    reader.header = false;
    reader.text.clear();
    if (!std::fgets(buffer, kDerivativeLineMax + 1, reader.file)) {
        if (std::ferror(reader.file)) reader.failed = errno ? errno : EIO;
        return kDerivEnd;
    }
    std::size_t len = std::strlen(buffer);
    // A longer line goes on in the next read (its rest is read as a line of its own).
    if (reader.lineEnded) ++reader.line;
    reader.lineEnded = len > 0 && buffer[len - 1] == '\n';
    // The last line of a whole file ends too: one without its end was cut short.
    if (!reader.lineEnded && std::feof(reader.file)) reader.cut = true;
    // Files written with CR LF line ends read as on the platform they come from.
    if (len >= 2 && buffer[len - 2] == '\r' && buffer[len - 1] == '\n') {
        buffer[len - 2] = '\n';
        buffer[len - 1] = 0;
    }
    char* p = asmTrim(buffer);
    reader.text.assign(p, std::min(std::strlen(p), kQuotedMax));
    if (!reader.text.empty() && reader.text.back() == '\n') reader.text.pop_back();
    if (!*p || std::strspn(p, "=") == std::strlen(p)) return kDerivEmpty;
    if (*p == '#') return kDerivComment;
    if (*p == '[') {
        reader.header = true;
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

bool asmDerivativeCategory(TargetRow* row, DerivativeCursor& cursor) {
    char* value = nextToken(cursor, " \t");
    if (!value) return false;
    value = asmTrim(value);
    const std::optional<TargetType> known = procFindCategory(value);
    // The category's processor gives the instruction set; its base row
    // the unavailable directives. An unknown keyword still makes the row the
    // default category's, as a host's description has it.
    const ProcessorRow* p = procOfTargetType(known.value_or(kDefaultCategory));
    row->targetType = p->targetType;
    row->moduleType = p->moduleType();
    if (const TargetRow* base = asmFindBuiltinTarget(p->categoryBase ? p->categoryBase : p->names[0]))
        row->unavailableDirectives = base->unavailableDirectives;
    return known.has_value();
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

DerivativeRange asmDerivativeRange(TargetRow* row, DerivativeCursor& cursor) {
    char* space = nextToken(cursor, " \t");
    if (!space) return DerivativeRange::Malformed;
    char* first = nextToken(cursor, " ");
    if (!first) return DerivativeRange::Malformed;
    std::int64_t a = 0, b = 0;
    std::size_t used = readNumber(first, a);
    if (!used) return DerivativeRange::Malformed;
    char* p = first + used;
    char separator = 0;
    if (*p == ',' || *p == ':') {
        separator = *p++;
        if (!*p) p = nextToken(cursor, " ");
    } else if (!*p) {
        char* next = nextToken(cursor, " ");
        if (!next || (*next != ',' && *next != ':')) return DerivativeRange::Malformed;
        separator = *next++;
        p = *next ? next : nextToken(cursor, " ");
    } else {
        return DerivativeRange::Malformed;
    }
    if (!p || !readNumber(p, b)) return DerivativeRange::Malformed;
    // A space the category lacks, or one its vectors do not go in, is no fault:
    // one description serves processors of other spaces. Its line is read
    // whole all the same, so a damaged one is named rather than passed over.
    const SpaceKeywordRow* kw = asmFindSpaceKeywordOfType(row->targetType, asmTrim(space));
    if (!kw || kw->spaceClass != 1) return DerivativeRange::NoEffect;
    // A range of fewer than four units cannot hold the vector table.
    const std::int64_t size = separator == ',' ? b : b - a + 1;
    if (size < 4) return DerivativeRange::NoEffect;
    const std::int64_t origin = separator == ',' ? a + b - 4 : b - 3;
    if (origin < 0 || origin > 0xFFFFFFFFll) return DerivativeRange::NoEffect;
    row->vectorOrigin = static_cast<std::uint32_t>(origin);
    return DerivativeRange::Applied;
}

DerivativeLookup asmReadDerivativeFile(const char* toolPath, const char* name) {
    const std::string path = platform::folderOf(toolPath ? toolPath : "") + kDerivativeFile;
    // Only a regular file: a folder or a FIFO is named as what it is.
    const int fd = platform::OpenRegularFile(path);
    std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "r");
    if (!file) {
        const int why = errno;
        if (fd >= 0) ::close(fd);
        return DerivativeLookup{false, path + ": " + diagFormat(kDerivativeFileTexts[kDerivFileCannotOpen], {std::strerror(why)})};
    }
    DerivativeLookup found = Scan(file, path, name).run();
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
