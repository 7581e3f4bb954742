#include "ide/build/command_file.h"

#include <algorithm>
#include <strings.h>

#include <cinttypes>
#include <cstdio>
#include <memory>

#include "ide/build/build_paths.h"
#include "platform/gcc12_warnings.h"

namespace nwb {

namespace {

class Lines {
public:
    explicit Lines(std::vector<CommandLine>& out) : out_(out) {}

    // One line of bare fields: no line end may hide in them.
    void bare(std::string text) {
        const bool unsafe = text.find_first_of("\r\n") != std::string::npos;
        out_.push_back({std::move(text) + "\n", unsafe});
    }
    // One quoted file name.
    void file(const std::string& prefix, const std::string& name) {
        const bool unsafe = name.find_first_of("\"\r\n") != std::string::npos;
        out_.push_back({prefix + "\"" + name + "\"\n", unsafe});
    }

private:
    std::vector<CommandLine>& out_;
};

std::string number(uint32_t v, int radix) {
    if (radix == kRadixDecimal) return std::to_string(v);
    char text[16];
    std::snprintf(text, sizeof text, "%%%" PRIX32, v);
    return text;
}

// The linker takes no empty range: a stored length 0 (end equals start) is one unit.
uint32_t writtenLength(uint32_t length) { return length == 0 ? 1 : length; }

std::string withoutPercentAndH(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p)
        if (*p != '%' && *p != 'h' && *p != 'H') out += *p;
    return out;
}

bool endsWithAny(const std::string& name, std::initializer_list<const char*> extensions) {
    for (const char* e : extensions) {
        const std::size_t n = std::strlen(e);
        if (name.size() >= n && strcasecmp(name.c_str() + name.size() - n, e) == 0) return true;
    }
    return false;
}

}  // namespace

std::vector<CommandLine> CommandFileLines(const LinkerSettings& s, const LinkJob& job) {
    std::vector<CommandLine> out;
    Lines lines(out);
    const std::string folder = WithTrailingSlash(job.projectFolder);
    const std::string base = folder + job.projectName;
    lines.bare("; NWB Generated Linker Command File");
    if (s.both)
        lines.bare("-A");
    else if (s.hex)
        lines.bare("-a");
    if (s.debugInfo) lines.bare("-g");
    if (s.mapFile) lines.file("-m ", base + ".map");
    if (s.suppressWarnings) lines.bare("-w");
    if (s.bankVectors) {
        lines.bare("-v");
        char text[32];
        std::snprintf(text, sizeof text, "Bankvector %%%" PRIx32, s.bankVector);
        lines.bare(text);
    }
    if (s.warningsAsErrors) lines.bare("-W");
    for (const LnkAssignNode* n = s.assignments.Head(); n; n = n->next)
        lines.bare(std::string("Assign ") + n->section + " " + n->space);
    for (const LnkRangeNode* n = s.ranges.Head(); n; n = n->next)
        lines.bare(std::string("Range ") + n->name + " " + number(n->start, s.radix) + "," +
                   number(writtenLength(n->length), s.radix));
    for (const LnkSymbolNode* n = s.symbols.Head(); n; n = n->next)
        lines.bare(std::string("Define ") + n->name + " = " + n->value);
    for (const LnkLocateNode* n = s.locates.Head(); n; n = n->next)
        lines.bare(std::string("Locate ") + n->section + " %" + withoutPercentAndH(n->address));
    for (const LnkGroupNode* n = s.groups.Head(); n; n = n->next)
        lines.bare(std::string("Group ") + n->name + " = " + n->sections);
    for (const LnkNoloadNode* n = s.noloads.Head(); n; n = n->next) lines.bare(std::string("Noload ") + n->section);
    for (const LnkCopyNode* n = s.copies.Head(); n; n = n->next) {
        std::string line = std::string("Copy ") + n->section + " " + n->space;
        if (*n->at) line += std::string(" at ") + n->at;
        lines.bare(line);
    }
    const int spaceCount = std::min(job.target ? job.target->addressSpaceCount : 0, kLnkMaxSpaces);
    for (int i = 0; i < spaceCount; ++i) {
        if (s.orders[i].Empty()) continue;
        std::string line = "Order";
        NV_GCC12_IGNORE_BEGIN("-Wrestrict")
        for (const LnkOrderNode* n = s.orders[i].Head(); n; n = n->next)
            line += (n == s.orders[i].Head() ? " " : ",") + std::string(n->section);
        NV_GCC12_IGNORE_END
        lines.bare(line);
    }
    if (job.target)
        for (const ADDRRANGE* r = job.target->addressRanges.get(); r; r = r->next.get())
            lines.bare("Range " + r->name + " " + number(r->start, s.radix) + "," + number(writtenLength(r->length), s.radix));
    for (const LnkBankAreaNode* n = s.bankAreas.Head(); n; n = n->next)
        lines.bare(std::string("Bankarea ") + n->name + "," + n->space + "," + number(n->start, s.radix) + "," +
                   number(writtenLength(n->length), s.radix));
    for (const LnkBankNode* n = s.banks.Head(); n; n = n->next) {
        std::string line = std::string("Bank ") + n->section + " " + n->bankArea;
        if (*n->address) line += std::string(" %") + n->address;
        lines.bare(line);
    }
    lines.file("-o ", base);
    for (const LinkFile& f : job.files) {
        if (endsWithAny(f.fileName, {".s", ".asm", ".c", ".cpp", ".cxx"}))
            lines.file("", folder + f.baseName + ".o");
        else if (endsWithAny(f.fileName, {".o", ".obj", ".lib"}))
            lines.file("", f.path);
    }
    for (const std::string& library : SplitList(s.libraries))
        lines.file("", library.front() == '/' ? library : folder + library);
    for (const auto& libraries : job.appLibraries)
        for (const std::string& library : libraries) lines.file("", library);
    return out;
}

CommandFileStatus WriteCommandFile(const std::string& path, const std::vector<CommandLine>& lines, BuildOutput& output) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "w"), std::fclose);
    if (!file) return CommandFileStatus::NotCreated;
    for (const CommandLine& line : lines) {
        output.OutputToolText(line.text);
        if (line.unsafe) return CommandFileStatus::WriteFailed;
        // Flushed line by line, so a full disk shows at the line it hit.
        if (std::fputs(line.text.c_str(), file.get()) == EOF || std::fflush(file.get()) != 0)
            return CommandFileStatus::WriteFailed;
    }
    return std::fclose(file.release()) == 0 ? CommandFileStatus::Written : CommandFileStatus::WriteFailed;
}

}  // namespace nwb
