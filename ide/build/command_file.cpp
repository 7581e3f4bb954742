/*
 * Turns linker settings and a link job into the linker's command lines and writes them to a file.
 * Each line is built through one small helper, which tags it with the setting it came from and the
 * first character it cannot carry. Building never fails: a bad line stays in the list with its
 * tag. The writer looks at every tag before it opens anything, then echoes and writes line by line
 * and commits at the end. A refused line is handed back so that its message can name the setting
 * and the character.
 */
#include "ide/build/command_file.h"

#include <algorithm>
#include <strings.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "coff/load_files.h"
#include "ide/build/build_paths.h"
#include "ide/project/project_paths.h"
#include "ide/project/text_lines.h"
#include "ide/settings/linker_page_rules.h"
#include "platform/gcc12_warnings.h"
#include "platform/outfile.h"

namespace nwb {

namespace {

constexpr const char* kCommandTempPattern = "cmdXXXXXX";

// What the linker reads in no line at all: control characters but the tab
// (a line end or a NUL would break the line apart besides), and DEL. The
// project model refuses files whose names hold one, by the same rule.
bool linkerRefuses(unsigned char c) { return ppath::LinkRefuses(c); }
// In a quoted file name besides a double quote ends it early
// (ppath::FirstUnlinkable); the grave accent and bytes from 80h up are the linker's there.
// In a bare field besides: the grave accent, which only a quoted file name carries.
bool breaksBareField(unsigned char c) { return linkerRefuses(c) || c == '`'; }

// Gives the leftmost offending character, the one the user's message will name; an empty text has
// none.
std::optional<char> firstOf(std::string_view text, bool (*breaks)(unsigned char)) {
    for (const char c : text)
        if (breaks(static_cast<unsigned char>(c))) return c;
    return std::nullopt;
}

std::optional<char> firstOf(std::string_view text, std::string_view set) {
    const std::size_t at = text.find_first_of(set);
    if (at == std::string_view::npos) return std::nullopt;
    return text[at];
}

// The field a file name under the project folder comes from.
const char* fieldUnder(const std::string& folder, const char* restField) {
    // A bad character in the folder would spoil each path below it, so the folder is blamed before
    // the file's own setting.
    return ppath::FirstUnlinkable(folder) ? kFieldProjectFolder : restField;
}

// Appends to the caller's vector through a reference, so that vector must outlive this object.
class Lines {
public:
    explicit Lines(std::vector<CommandLine>& out) : out_(out) {}

    // One line of bare fields: nothing the linker cannot read may hide in them.
    void bare(const char* field, std::string text) {
        // The check has to come before the push: the next line moves `text` away. The closing line
        // end is added after it, since a line end is itself refused.
        const std::optional<char> refused = firstOf(text, breaksBareField);
        out_.push_back({std::move(text) + "\n", field, refused});
    }
    // One line whose free text `value` ends it: a comment start there would cut it silently.
    void bareEndingIn(const char* field, const std::string& head, const std::string& value) {
        bare(field, head + value);
        // Only `value` is searched for a comment start, and a character already found by bare() is
        // kept, so the first reason stands.
        if (!out_.back().refused) out_.back().refused = firstOf(value, kLnkCommandComment);
    }
    // One quoted file name.
    void file(const char* field, const std::string& prefix, const std::string& name) {
        // Only the name is checked; `prefix` is written as it is and must be a fixed text such as
        // "-o ".
        out_.push_back({prefix + "\"" + name + "\"\n", field, ppath::FirstUnlinkable(name)});
    }

private:
    std::vector<CommandLine>& out_;
};

// The category is used directly as an index, so the names must stay in the order of the
// enumerators.
const char* page(LnkCategory category) { return kLnkCategoryNames[static_cast<std::size_t>(category)]; }

// 4096 is written as "4096" in decimal and as "%1000" otherwise. The longest hex text is a percent
// sign and 8 digits, which fits the buffer.
std::string number(uint32_t v, int radix) {
    if (radix == kRadixDecimal) return std::to_string(v);
    char text[16];
    std::snprintf(text, sizeof text, "%%%" PRIX32, v);
    return text;
}

// The linker takes no empty range: a stored length 0 (end equals start) is one unit.
uint32_t writtenLength(uint32_t length) { return length == 0 ? 1 : length; }

// Lets the user type an address as "%1F00h" or "1F00" and yields "1F00" for both; the caller puts
// its own percent sign in front. No hex digit is lost, as h is not one.
std::string withoutPercentAndH(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p)
        if (*p != '%' && *p != 'h' && *p != 'H') out += *p;
    return out;
}

// Case does not matter, so MAIN.C matches ".c", while main.cpp does not, because only the end is
// compared. The size test keeps the pointer from starting before a short name.
bool endsWithAny(const std::string& name, std::initializer_list<const char*> extensions) {
    for (const char* e : extensions) {
        const std::size_t n = std::strlen(e);
        if (name.size() >= n && strcasecmp(name.c_str() + name.size() - n, e) == 0) return true;
    }
    return false;
}

}  // namespace

std::vector<LinkInput> LinkInputs(const LinkerSettings& s, const LinkJob& job) {
    std::vector<LinkInput> inputs;
    const std::string folder = WithTrailingSlash(job.projectFolder);
    for (const LinkFile& f : job.files) {
        // With the folder "/p/", main.c goes in as "/p/main.o", whereas an object or library keeps
        // its own path. Files with other extensions, such as headers, are left out.
        if (endsWithAny(f.fileName, {".s", ".asm", ".c", ".cpp", ".cxx"}))
            inputs.push_back({fieldUnder(folder, kFieldProjectFiles), folder + f.baseName + ".o"});
        else if (endsWithAny(f.fileName, {".o", ".obj", ".lib"}))
            inputs.push_back({kFieldProjectFiles, f.path});
    }
    // A library starting with a slash stands as given; others are taken from the project folder,
    // so "c.lib" becomes "/p/c.lib". front() needs a nonempty name, so SplitList must not deliver
    // empty entries.
    for (const std::string& library : SplitList(s.libraries))
        inputs.push_back({library.front() == '/' ? kFieldModules : fieldUnder(folder, kFieldModules),
                          library.front() == '/' ? library : folder + library});
    for (const auto& libraries : job.appLibraries)
        for (const std::string& library : libraries) inputs.push_back({kFieldApplicationLibraries, library});
    return inputs;
}

std::string OutputBase(const LinkJob& job) { return WithTrailingSlash(job.projectFolder) + job.projectName; }

std::string MapFilePath(const LinkJob& job) { return OutputBase(job) + ".map"; }

std::string SymbolFilePath(const LinkJob& job) { return coff::fixedOutputName(OutputBase(job), ".sym"); }

std::vector<CommandLine> CommandFileLines(const LinkerSettings& s, const LinkJob& job) {
    std::vector<CommandLine> out;
    Lines lines(out);
    const std::string folder = WithTrailingSlash(job.projectFolder);
    const std::string base = OutputBase(job);
    const char* baseField = fieldUnder(folder, kFieldProjectName);
    // The one line without a setting. It goes through bare(), which does not look for comment
    // starts, so its own semicolon passes.
    lines.bare(nullptr, "; NWB Generated Linker Command File");
    // `both` wins over `hex`; with neither set no format switch is written.
    if (s.both)
        lines.bare(page(kLnkOutput), "-A");
    else if (s.hex)
        lines.bare(page(kLnkOutput), "-a");
    if (s.debugInfo) lines.bare(page(kLnkOutput), "-g");
    if (s.mapFile) lines.file(baseField, "-m ", MapFilePath(job));
    if (s.suppressWarnings) lines.bare(page(kLnkGeneral), "-w");
    if (s.bankVectors) {
        lines.bare(page(kLnkOverlayAreas), "-v");
        char text[32];
        // Written in hex whatever the chosen radix, unlike the ranges below.
        std::snprintf(text, sizeof text, "Bankvector %%%" PRIx32, s.bankVector);
        lines.bare(page(kLnkOverlayAreas), text);
    }
    if (s.warningsAsErrors) lines.bare(page(kLnkGeneral), "-W");
    for (const LnkAssignNode* n = s.assignments.Head(); n; n = n->next)
        lines.bare(page(kLnkAssignments), std::string("Assign ") + n->section + " " + n->space);
    // A start of 100h with a stored length of 0 comes out in hex as "%100,%1".
    for (const LnkRangeNode* n = s.ranges.Head(); n; n = n->next)
        lines.bare(page(kLnkRanges), std::string("Range ") + n->name + " " + number(n->start, s.radix) + "," +
                                         number(writtenLength(n->length), s.radix));
    for (const LnkSymbolNode* n = s.symbols.Head(); n; n = n->next)
        lines.bare(page(kLnkSymbols), std::string("Define ") + n->name + " = " + n->value);
    for (const LnkLocateNode* n = s.locates.Head(); n; n = n->next)
        lines.bareEndingIn(page(kLnkLocating), std::string("Locate ") + n->section + " %",
                           withoutPercentAndH(n->address));
    for (const LnkGroupNode* n = s.groups.Head(); n; n = n->next)
        lines.bareEndingIn(page(kLnkGrouping), std::string("Group ") + n->name + " = ", n->sections);
    for (const LnkNoloadNode* n = s.noloads.Head(); n; n = n->next)
        lines.bareEndingIn(page(kLnkNoloading), "Noload ", n->section);
    for (const LnkCopyNode* n = s.copies.Head(); n; n = n->next) {
        std::string line = std::string("Copy ") + n->section + " " + n->space;
        // The word "at" is written only when there is an address to follow it.
        if (*n->at) line += " at ";
        lines.bareEndingIn(page(kLnkCopies), line, n->at);
    }
    // The clamp keeps the index within the spaces the settings hold, even if the chip names more;
    // without a target the loop does not run.
    const int spaceCount = std::min(job.target ? job.target->addressSpaceCount : 0, kLnkMaxSpaces);
    for (int i = 0; i < spaceCount; ++i) {
        if (s.orders[i].Empty()) continue;
        // Each name brings its own separator, a space for the first and a comma for the rest: two
        // sections give "Order a,b".
        std::string names;
        NV_GCC12_IGNORE_BEGIN("-Wrestrict")
        for (const LnkOrderNode* n = s.orders[i].Head(); n; n = n->next)
            names += (n == s.orders[i].Head() ? " " : ",") + std::string(n->section);
        NV_GCC12_IGNORE_END
        lines.bareEndingIn(page(kLnkOrdering), "Order", names);
    }
    // The chip's ranges use the same directive as the user's but carry the memory map page as
    // their setting, so a refusal points to the right place.
    if (job.target)
        for (const ADDRRANGE* r = job.target->addressRanges.get(); r; r = r->next.get())
            lines.bare(page(kLnkMemoryMap), "Range " + r->name + " " + number(r->start, s.radix) + "," +
                                                number(writtenLength(r->length), s.radix));
    for (const LnkBankAreaNode* n = s.bankAreas.Head(); n; n = n->next)
        lines.bare(page(kLnkOverlayAreas), std::string("Bankarea ") + n->name + "," + n->space + "," +
                                               number(n->start, s.radix) + "," +
                                               number(writtenLength(n->length), s.radix));
    for (const LnkBankNode* n = s.banks.Head(); n; n = n->next) {
        std::string line = std::string("Bank ") + n->section + " " + n->bankArea;
        // The percent sign belongs to the address, so a bank without one gets neither.
        if (*n->address) line += " %";
        lines.bareEndingIn(page(kLnkOverlays), line, n->address);
    }
    lines.file(baseField, "-o ", base);
    for (const LinkInput& input : LinkInputs(s, job)) lines.file(input.field, "", input.path);
    return out;
}

CommandFileResult WriteCommandFile(const std::string& path, const std::vector<CommandLine>& lines,
                                   BuildOutput& output) {
    // The returned pointer points into the caller's `lines`, so the vector must live as long as
    // the result is used.
    for (const CommandLine& line : lines)
        if (line.unsafe()) return {CommandFileStatus::Refused, {}, &line};
    platform::OutputFile file;
    if (file.open(path, false, kCommandTempPattern) != platform::OutputError::None)
        return {CommandFileStatus::NotCreated, file.failureText(), nullptr};
    for (const CommandLine& line : lines) {
        // The echo comes before the write, so the line at which a write failed is the last one in
        // the pane.
        output.OutputToolText(line.text);
        // Flushed line by line, so a full disk shows at the line it hit.
        if (!file.write(line.text) || !file.flush())
            return {CommandFileStatus::WriteFailed, file.failureText(), nullptr};  // the temporary goes with `file`
    }
    platform::OutputFile* files[] = {&file};
    // Until this succeeds the lines are only in the temporary, and each earlier return leaves the
    // path without them.
    if (platform::commitOutputs(files, 1) != platform::OutputError::None)
        return {CommandFileStatus::WriteFailed, file.failureText(), nullptr};
    return {};
}

std::string RefusedLineText(const CommandLine& line) {
    // A line without a setting is reported under the project files, since a null pointer cannot
    // become a string. The blank stands in if a line that was not refused is passed.
    return std::string(line.field ? line.field : kFieldProjectFiles) + ": " + kRefusedLineText +
           text::CharacterName(line.refused.value_or(' ')) + kRefusedLineTail;
}

}  // namespace nwb
