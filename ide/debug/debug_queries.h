// Source-level questions answered from a loaded debug model: address to line
// and back, valid breakpoint lines, source files of addresses, functions and
// the scope walk of a variable. Built once per load with an index, so each
// lookup costs a hash probe or a binary search while giving the answers of a
// walk over the lists.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ide/debug/breakpoints.h"
#include "ide/debug/debug_model.h"

namespace nwb {

// What a variable lookup finds: the tag chain of the model and a copy of the
// symbol (locals and parameters with their frame base added).
struct SymbolLookup {
    DebugTag* tags = nullptr;
    DebugSymbol symbol{};
    bool found = false;
};

// Answers "the first of these intervals (by their order) that holds an
// address" with a binary search: the address line is cut at every interval
// bound and each piece remembers its first covering interval.
class FirstCover {
public:
    struct Interval {
        uint32_t start, end;  // [start, end)
        uint32_t payload;
    };
    // The intervals in their order of precedence.
    void Build(const std::vector<Interval>& intervals);
    // The payload of the first interval holding the address, or -1.
    int64_t Find(uint32_t address) const;
    void Clear() { starts_.clear(), payloads_.clear(); }

private:
    std::vector<uint32_t> starts_;   // piece starts, ascending
    std::vector<int64_t> payloads_;  // per piece, -1 when none covers it
};

class DebugModel {
public:
    using MarkerMove = std::function<void(const std::string& file, int oldLine, int newLine)>;

    void Set(ModuleListHolder* modules, CodeRange* ranges, DebugSection* sections, GlobalSymbolTable* globals,
             int listIndex);
    void Clear();

    ModuleListHolder* Modules() const { return modules_; }
    DebugSection* Sections() const { return sections_; }
    CodeRange* Ranges() const { return ranges_; }
    GlobalSymbolTable* Globals() const { return globals_; }
    int ListIndex() const { return listIndex_; }

    bool HasLineInfo() const;
    // Whether a module of the file's name and extension has line entries.
    bool HasLinesOf(const std::string& file) const;
    bool LineFromAddress(uint32_t address, std::string& file, int& line) const;
    bool AddressFromLine(const std::string& file, int line, uint32_t& address) const;
    int NextValidLine(const std::string& file, int line) const;
    void ResolveBreakpoints(int mode, BREAKPOINTFILE* entry, int* moved, const MarkerMove& move) const;
    std::string GetSourceFile(uint32_t address) const;
    bool FindSourceLine(uint32_t address, std::string& file, int& line) const;
    DebugModule* FindModule(const std::string& path) const;
    static DebugFunction* FunctionAt(const DebugModule* module, uint32_t address);
    bool IsInPrologue(uint32_t address) const;
    // -1 when no section has the name.
    int64_t GetSectionStart(const char* name) const;
    int64_t GetSectionEnd(const char* name) const;
    bool GetFunctionRange(uint32_t address, uint32_t* start, uint32_t* end, uint32_t* endLine) const;
    // True when the address lies in a code range.
    bool InCodeRange(uint32_t address) const;
    // A section of code the linker stores apart from where it runs (a bank's image, a Copy
    // command's copy): its records hold the stored place, one of its own for each bank, and the
    // CPU runs them at the section's address.
    struct Placement {
        uint32_t programStart;  // where its records lie: the copy's address
        uint32_t runStart;      // where the CPU runs it: the section's own address
        uint32_t size;
    };
    const std::vector<Placement>& Placements() const { return placements_; }
    // The address the CPU runs a program's address at: moved out of its copy, else itself.
    uint32_t RunAddressOf(uint32_t programAddress) const;
    // The program's addresses whose code the CPU may run at `runAddress`: one per placement that
    // runs there (banks sharing their addresses give several), else the address itself.
    std::vector<uint32_t> ProgramAddressesAt(uint32_t runAddress) const;
    SymbolLookup FindLocalSymbol(const char* name, int64_t pc, int64_t frameBase) const;

private:
    struct Walk {
        const DebugModule* module;
        std::vector<std::pair<int, uint32_t>> entries;  // (line, address) in walk order
        std::vector<int> prefixMax;
        // Index of the first entry with a line at or above `line`, or size().
        std::size_t FirstAtOrAbove(int line) const;
    };
    const Walk* WalkOf(const std::string& file) const;
    void BuildIndex();

    ModuleListHolder* modules_ = nullptr;
    CodeRange* ranges_ = nullptr;
    DebugSection* sections_ = nullptr;
    GlobalSymbolTable* globals_ = nullptr;
    int listIndex_ = 1;
    std::vector<Walk> walks_;  // one per module, in module order
    std::unordered_map<std::string, std::size_t> walkByName_;
    std::unordered_map<std::string, DebugModule*> moduleByPath_;  // lower-case file name -> first walk
    struct RangeIndex {
        const CodeRange* range;
        std::vector<const FileRange*> files;
        FirstCover cover;
    };
    std::vector<RangeIndex> rangeIndex_;
    // FindSourceLine's entries: (module, line) by interval.
    std::vector<std::pair<const DebugModule*, int>> sourceLines_;
    FirstCover sourceCover_;
    std::unordered_map<uint32_t, std::pair<const DebugModule*, int>> byAddress_;
    std::vector<Placement> placements_;
};

}  // namespace nwb
