// The map: LINK MAP and COMMAND LIST while the link runs, the closing
// sections at its end. Every line goes through mapPrint, so page breaks and
// the repeated section headings apply to echoed messages too.
#include "qlink/mapfile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unordered_map>
#include <vector>

#include "qlink/link.h"
#include "qlink/messages.h"
#include "qlink/outputs.h"
#include "qlink/symtab.h"
#include "qlink/textout.h"

namespace qlink {
namespace {

// The limit is tested with "greater than" before a line is counted, so 56 lines fit: the counter
// is 0 after newPage, and the 57th call finds 56 > 55 and breaks. The header and headings that
// newPage writes are not counted.
constexpr int kLinesPerPage = 55;

struct MapState {
    // Null while no map is open; the public printing functions test it and then do nothing. The
    // stream is opened by lnkOpenMapOutput and finished by lnkFinishMapOutput, so nothing here
    // closes it.
    std::FILE* f = nullptr;
    std::string header;  // with one "%4d" for the page number
    // Counts calls of printLine since the last page break, not newline characters. Setting it to
    // kLinesPerPage + 1 makes the next line start a page.
    int lines = 0;
    int page = 0;
    // Headings that newPage repeats, without their newline; an empty one is left out.
    std::string title, underline;
    int commandLines = 0;
};

MapState g_map;
// Kept outside MapState because mapOpen resets that whole state and would lose a format chosen
// earlier.
MapDateFormat g_dateFormat = mapConsoleDate;

// Writes a text up to its first zero byte.
void writeRaw(const char* text, std::size_t n) {
    n = strnlen(text, n);
    if (n && std::fwrite(text, 1, n, g_map.f) != n) lnkFatal(kFatalMapWrite);
}

void writeRaw(const std::string& text) { writeRaw(text.c_str(), text.size()); }

// Writes through writeRaw and not mapPrint, since printLine calls this function and would count
// the heading lines or recurse.
void newPage() {
    g_map.lines = 0;
    // The form feed goes between pages, so the first page has none.
    if (g_map.page > 0) writeRaw("\f");
    ++g_map.page;
    std::string header = g_map.header;
    // Works on a copy, so the placeholder stays in g_map.header for the next page. The text is
    // replaced and not used as a format string.
    header.replace(header.find("%4d"), 3, lnkFormat("%4d", g_map.page));
    writeRaw(header);
    writeRaw("\n");
    if (!g_map.title.empty()) writeRaw(g_map.title + "\n");
    if (!g_map.underline.empty()) writeRaw(g_map.underline + "\n");
}

// The break is made before the line that needs it and not after the last one that fits, so a full
// page at the end leaves no empty page behind it.
void printLine(const char* text, std::size_t n) {
    if (g_map.lines > kLinesPerPage) newPage();
    ++g_map.lines;
    writeRaw(text, n);
}

// Only arranges the break: the page and its headings appear with the next printed line. Callers
// therefore print something, usually a blank line, before they change the title again.
void startPageSection(const std::string& title, const std::string& underline) {
    g_map.title = title;
    g_map.underline = underline;
    g_map.lines = kLinesPerPage + 1;
}

// Gives an empty string when the time cannot be converted or formatted, so the map line that holds
// it is still printed.
std::string dateText(std::uint32_t stamp) {
    const std::time_t t = stamp;
    char buffer[64];
    const std::tm* local = std::localtime(&t);
    if (!local || !std::strftime(buffer, sizeof(buffer), "%a %b %e %H:%M:%S %Y", local)) return "";
    return buffer;
}

// Last address of a range: base 0x100 with length 0x20 gives 0x11F. An empty range gives its base,
// since base - 1 would wrap round at address 0.
std::uint32_t lastOf(std::uint32_t base, std::uint32_t length) { return length ? base + length - 1 : base; }

// Keeps grouped spaces and the special class, where makeFragment in the loader puts "$Pad",
// "$XRef" and "$Entry", out of the space and segment tables.
bool ordinary(const AddressSpace* s) { return !s->group && s->spaceClass != kClassSpecial; }

// The three texts are all 11 characters wide, to fill the Type column. The copy flag wins over the
// absolute one, and a section without fragments counts as relocatable whatever its absolute flag
// says.
const char* sectionType(const LinkSection* s) {
    if (s->flags & kSectIsCopy) return "* copy of *";
    if ((s->flags & kSectAllAbsolute) && !s->fragments.empty()) return "absolute   ";
    return "relocatable";
}

// Column lines printed now and repeated under every following page header.
void columns(const char* title, const char* underline) {
    // This replaces the section title, so a pending page break must already have happened;
    // symbolList prints a blank line first for that reason.
    g_map.title = title;
    g_map.underline = underline;
    mapPrint("%s\n", title);
    mapPrint("%s\n", underline);
}

void symbolList(const char* title, const char* underline, const std::vector<LinkSymbol*>& symbols) {
    startPageSection(title, underline);
    mapPrint("\n");
    columns("Symbol                           Address  Module       Segment                         ",
            "-------------------------------- -------- ------------ --------------------------------");
    unsigned long count = 0;
    std::vector<char> line;
    for (const LinkSymbol* s : symbols) {
        // Kind 1 marks section names, which the loader also enters in the global table; they are
        // neither listed nor counted.
        if (s->symKind == 1) continue;
        ++count;
        // "%-32.32s %08lX %-12.12s %s\n"
        const char* section = s->fragment && s->fragment->section ? s->fragment->section->name : "(unknown)";
        const std::size_t sectionLength = std::strlen(section);
        // The fixed columns, blanks and newline take 56 bytes, so a section named "code" needs 60.
        // Only the section name is printed at full length, which is why the buffer is sized per
        // symbol.
        line.resize(32 + 1 + 8 + 1 + 12 + 1 + sectionLength + 1);
        char* p = putPadded(line.data(), s->name, 32, 32);
        *p++ = ' ';
        p = putHex(p, static_cast<std::uint32_t>(s->value), 8);
        *p++ = ' ';
        p = putPadded(p, s->module ? s->module->moduleName.c_str() : "(unknown)", 12, 12);
        *p++ = ' ';
        p = putText(p, section, sectionLength);
        *p++ = '\n';
        printLine(line.data(), static_cast<std::size_t>(p - line.data()));
    }
    mapPrint("\n");
    mapPrint("%5lu External symbols.\n", count);
}

}  // namespace

// The month name comes from strftime and so follows the C locale, unlike that of mapLibraryDate.
std::string mapConsoleDate(const struct tm& local) {
    char buffer[64];
    if (!std::strftime(buffer, sizeof(buffer), "%d-%b-%y    %H:%M:%S", &local)) return "DD-MMM-YY    HH:MM:SS ";
    return buffer;
}

std::string mapLibraryDate(const struct tm& local) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // tm_year counts from 1900, so 2024 is 124 and prints as 24. 5 March 2024 at 9:07:03 gives
    // "05-Mar-24    09:07:03 ".
    return lnkFormat("%02d-%s-%02d    %02d:%02d:%02d ", local.tm_mday, kMonths[local.tm_mon % 12], local.tm_year % 100,
                     local.tm_hour, local.tm_min, local.tm_sec);
}

// Null restores the console format. The call has to come before mapOpen, which formats the date
// once into the page header.
void mapSetDateFormat(MapDateFormat format) { g_dateFormat = format ? format : mapConsoleDate; }

bool mapIsOpen() { return g_map.f != nullptr; }

// A map name given to the linker keeps its own extension and gets ".map" only when it has none; a
// name taken from `base` has its extension replaced. "prog.abs" becomes "prog.map", while
// "out.dir/prog" becomes "out.dir/prog.map" because that dot belongs to the directory.
std::string mapFileName(const std::string& base) {
    std::string name = g_lnk->mapName.empty() ? base : g_lnk->mapName;
    const std::size_t slash = name.find_last_of("/\\");
    const std::size_t dot = name.find_last_of('.');
    if (g_lnk->mapName.empty()) {
        // The npos test is needed on its own: npos is the largest value, so "dot > slash" would be
        // false for a name without a directory.
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
        name += ".map";
    } else if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        name += ".map";
    }
    return name;
}

void mapOpen(const std::string& base) {
    const std::string name = mapFileName(base);
    g_map = MapState{};
    // Written aside and put in place with the outputs at the end of the run:
    // a run that ends early leaves the old map as it was.
    g_map.f = lnkOpenMapOutput(name);
    if (!g_map.f) lnkFatal(kFatalMapOpen, name.c_str());
    const std::time_t now = g_lnk->timeStamp;
    const std::tm* local = std::localtime(&now);
    g_map.header = lnkFormat("%s.  Version %s    ", kProductName, kVersion);
    // The date is formatted before dateText runs below, since std::localtime may reuse the same
    // static result.
    g_map.header += local ? g_dateFormat(*local) : std::string("DD-MMM-YY    HH:MM:SS ");
    g_map.header += "   Page: %4d\n";
    // The first mapPrint then opens page 1, with the title and underline still empty.
    g_map.lines = kLinesPerPage + 1;
    mapPrint("LINK MAP:\n");
    mapPrint("\n");
    mapPrint("Date:      %s\n", dateText(g_lnk->timeStamp).c_str());
    if (const char* p = lnkProcessorName(g_lnk->outHeader.magic)) mapPrint("Processor: %s\n", p);
    bool first = true;
    for (const LinkInput* in : g_lnk->inputs) {
        const char* kind = in->kind == kInputCommand ? "Command" : in->kind == kInputLibrary ? "Library" : "Object ";
        mapPrint("%s[%s] %s\n", first ? "Files:     " : "           ", kind, in->fileName.c_str());
        first = false;
    }
}

void mapPrint(const char* format, ...) {
    if (!g_map.f) return;
    va_list args;
    va_start(args, format);
    char small[1024];
    // The first vsnprintf uses up its argument list, so it gets a copy and `args` stays fresh for
    // a second pass.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof(small), format, copy);
    va_end(copy);
    // `n` leaves out the terminating zero: 1023 characters still fit the buffer, 1024 take the
    // vector.
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof(small)) {
        printLine(small, static_cast<std::size_t>(n));
    } else if (n >= 0) {
        std::vector<char> big(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, args);
        printLine(big.data(), static_cast<std::size_t>(n));
    } else {
        // A text that cannot be formatted writes nothing but still counts as a line.
        printLine("", 0);
    }
    va_end(args);
}

void mapCommandLine(const std::string& line) {
    if (!g_map.f) return;
    if (g_map.commandLines == 0) {
        g_map.title = "COMMAND LIST:";
        g_map.underline = "=============";
        // The heading takes three lines and the first command a fourth. With 51 lines used they
        // fit; with 52 a new page is forced, and newPage prints the heading from the title just
        // set.
        if (kLinesPerPage - g_map.lines < 4) {
            g_map.lines = kLinesPerPage + 1;
        } else {
            mapPrint("\n");
            mapPrint("%s\n", g_map.title.c_str());
            mapPrint("%s\n", g_map.underline.c_str());
        }
    }
    // No newline is added, so `line` has to bring its own.
    mapPrint("%6d: %s", ++g_map.commandLines, line.c_str());
}

void mapWrite() {
    if (!g_map.f) return;
    if (g_lnk->flags & kFlagAbsConflict) {
        startPageSection("SEGMENT OVERLAYS:", "=================");
        mapPrint("\n");
        columns("         Name                             Base     Top      Length   ",
                "         -------------------------------- -------- -------- -------- ");
        for (const AddressSpace* s : g_lnk->spaces) {
            if (!ordinary(s)) continue;
            for (const SectionFragment* f : s->conflicts) {
                mapPrint("Section: %-32.32s %08lX %08lX %8lu\n", f->section->name, static_cast<unsigned long>(f->address),
                         static_cast<unsigned long>(lastOf(f->address, f->size)), static_cast<unsigned long>(f->size));
            }
        }
        mapPrint("\n");
    }
    startPageSection("SPACE ALLOCATION:", "=================");
    mapPrint("\n");
    mapPrint("Space                            Base     Top      Span    \n");
    mapPrint("-------------------------------- -------- -------- --------\n");
    for (const AddressSpace* s : g_lnk->spaces) {
        if (!ordinary(s)) continue;
        mapPrint("%-32.32s %08lX %08lX %8lXh\n", s->name, static_cast<unsigned long>(s->base), static_cast<unsigned long>(s->top),
                 static_cast<unsigned long>(s->length));
    }
    mapPrint("\n");
    mapPrint("SEGMENTS WITHIN SPACE:\n");
    mapPrint("======================\n");
    mapPrint("\n");
    for (const AddressSpace* s : g_lnk->spaces) {
        if (!ordinary(s)) continue;
        // Names the current space, so a table that runs over a page shows which space it
        // continues.
        g_map.title = lnkFormat("%-32.32s Type        Base     Top      Span     ", s->name);
        g_map.underline = "-------------------------------- ----------- -------- -------- -------- ";
        mapPrint("%s\n", g_map.title.c_str());
        mapPrint("%s\n", g_map.underline.c_str());
        for (const LinkSection* sec : s->byName) {
            mapPrint("%-32.32s %s %08lX %08lX %8lXh\n", sec->name, sectionType(sec), static_cast<unsigned long>(sec->base),
                     static_cast<unsigned long>(lastOf(sec->base, sec->length)), static_cast<unsigned long>(sec->length));
        }
        mapPrint("\n");
    }
    startPageSection("SEGMENTS WITHIN MODULES:", "========================");
    mapPrint("\n");
    // The blank line above has already opened the page under the section title; from here page
    // breaks repeat the column lines instead.
    g_map.title = "         Name                             Base     Top      Size     ";
    g_map.underline = "         -------------------------------- -------- -------- -------- ";
    // Each module's fragments in the order of spaces, sections and chains,
    // gathered in one walk (a walk per module grew with the square of them).
    struct Placed {
        const LinkSection* section;
        const SectionFragment* fragment;
    };
    // Only looked up by module and never walked, so the unordered keys do not affect the order of
    // the map.
    std::unordered_map<const LinkInput*, std::vector<Placed>> byModule;
    for (const AddressSpace* s : g_lnk->spaces) {
        if (!ordinary(s)) continue;
        for (const LinkSection* sec : s->order) {
            for (const SectionFragment* f : sec->fragments) byModule[f->module].push_back({sec, f});
        }
    }
    for (const LinkInput* in : g_lnk->inputs) {
        if (in->kind != kInputObject && in->kind != kInputMember) continue;
        mapPrint("Module: %s (File: %s) %s\n", in->moduleName.c_str(), in->fileName.c_str(), dateText(in->header.timeStamp).c_str());
        mapPrint("%s\n", g_map.title.c_str());
        mapPrint("%s\n", g_map.underline.c_str());
        const auto placed = byModule.find(in);
        // A module with nothing in the listed spaces still gets its heading and an empty table.
        if (placed != byModule.end()) {
            for (const Placed& p : placed->second) {
                const SectionFragment* f = p.fragment;
                mapPrint("Segment: %-32.32s %08lX %08lX %8lu\n", p.section->name, static_cast<unsigned long>(f->address),
                         static_cast<unsigned long>(lastOf(f->address, f->size)), static_cast<unsigned long>(f->size));
            }
        }
        mapPrint("\n");
    }
    symbolList("EXTERNAL DEFINITIONS BY ADDRESS:", "================================", lnkSortSymbols(1));
    const std::vector<LinkSymbol*> byName = lnkSortSymbols(0);
    symbolList("EXTERNAL DEFINITIONS BY NAME:", "=============================", byName);
    startPageSection("SYMBOL CROSS REFERENCE:", "=======================");
    mapPrint("\n");
    columns("Symbol                           Module       Use        ",
            "-------------------------------- ------------ ---------- ");
    for (const LinkSymbol* s : byName) {
        if (s->symKind == 1) continue;
        bool first = true;
        auto line = [&](const LinkInput* m, const char* use) {
            // "%-32.32s %-12.12s %s\n"
            char text[32 + 1 + 12 + 1 + 16];
            // Only a symbol's first line shows its name; the column stays blank on the rest.
            char* p = putPadded(text, first ? s->name : "", 32, 32);
            *p++ = ' ';
            p = putPadded(p, m ? m->moduleName.c_str() : "(command)", 12, 12);
            *p++ = ' ';
            p = putText(p, use, std::strlen(use));
            *p++ = '\n';
            printLine(text, static_cast<std::size_t>(p - text));
            first = false;
        };
        // A symbol of another kind starts directly with its references, and prints nothing when it
        // has none.
        if (s->symKind == 2) line(s->module, "Definition");  // kind 2: defined, by `module` (null: a command)
        for (const LinkInput* m : s->referrers) line(m, "Reference");
    }
    if (g_lnk->flags & kFlagEntry) {
        // Without this a page break in the closing lines would repeat the cross reference columns.
        g_map.title.clear();
        g_map.underline.clear();
        mapPrint("ENTRY POINT:\n");
        mapPrint("============\n");
        if (g_lnk->entryFromCommand) mapPrint("%04lX Set from linker command.\n", static_cast<unsigned long>(g_lnk->entryPoint));
        else mapPrint("%04lX Set from module '%s'.\n", static_cast<unsigned long>(g_lnk->entryPoint),
                      g_lnk->entryModule ? g_lnk->entryModule->moduleName.c_str() : "");
        mapPrint("\n");
    }
    mapPrint("End of link map:\n");
    mapPrint("================\n");
    mapPrint("%5u Warnings\n", g_lnk->warnings);
    mapPrint("%5u Errors\n", g_lnk->errors);
    // Cleared before the output is finished, so mapPrint ignores whatever is echoed from here on,
    // a message from lnkFatal included.
    g_map.f = nullptr;
    if (!lnkFinishMapOutput()) lnkFatal(kFatalMapWrite);
}

// Ends printing without writing the closing sections; mapIsOpen is false afterwards.
void mapAbandon() {
    // The work file goes with the outputs not committed.
    g_map.f = nullptr;
}

}  // namespace qlink
