// NrCoff: reads the linker's absolute file for a debug target. It fills the
// debug model (sections, modules with their functions, blocks, variables and
// tags, the global symbols, line lists and code ranges) and builds the chain
// of loadable pieces. The file is untrusted: every offset, count, index and
// length is checked against it, and what points outside fails that step.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "coff/coff.h"
#include "ide/debug/debug_model.h"
#include "ide/debug/debug_pools.h"
#include "ide/debug/target_comm.h"

namespace nwb {

// The name given to a long name when the file has no string table.
inline constexpr const char* kBlankSymbolName = "blanksym";

class NrCoff {
public:
    NrCoff(DebugPools& pools, NrCoffStringTable& strings, GlobalSymbolTable& globals);
    virtual ~NrCoff();
    virtual void SetAcceptedMagics(const std::vector<uint16_t>& magics);

    bool Open(const std::string& path);
    // Takes the file's bytes as given; `path` names it (its folder resolves
    // the modules' source paths).
    bool OpenBytes(std::vector<uint8_t> bytes, const std::string& path);
    // True when 20 bytes were read and the processor id is accepted.
    bool ReadHeader();
    bool ReadStringTable();
    DebugSection* ReadSections();
    ModuleListHolder* ReadSymbols();
    // Line lists and code ranges; then sorts the line list `listIndex`.
    CodeRange* BuildLineTables(int listIndex);
    NrCoffDownloadStructure* BuildDownloadChain();
    void Close();

    const coff::CoffFileHeader& Header() const { return header_; }
    bool HeaderRead() const { return headerRead_; }
    DebugSection* Sections() const { return sections_; }
    ModuleListHolder* Modules() const { return holder_; }
    CodeRange* CodeRanges() const { return codeRanges_; }

private:
    struct RawSymbol {
        coff::CoffSymbol symbol;
        const uint8_t* aux;  // first auxiliary entry or null
    };
    bool Bytes(uint64_t offset, uint64_t length, const uint8_t*& out) const;
    bool SymbolAt(uint32_t index, RawSymbol& out) const;
    const char* NameOf(const coff::CoffName& name);
    const char* StringAt(uint32_t offset);
    DebugSection* SectionNamed(const char* name) const;
    DebugSection* SectionByNumber(int number) const;
    int32_t AliasDelta(const DebugSection* s) const;
    DebugSymbol* MakeSymbol(uint32_t index, const RawSymbol& raw);
    bool ReadTag(uint32_t& index, DebugTag*& out);
    bool ReadFunction(uint32_t& index, DebugModule* module);
    const char* ResolveFilePath(const std::string& name);
    void AddAllTags();
    int32_t FunctionDelta(const char* name) const;

    DebugPools& pools_;
    NrCoffStringTable& strings_;
    GlobalSymbolTable& globals_;
    std::string path_, folder_;
    std::vector<uint16_t> magics_;
    std::vector<uint8_t> file_;
    bool open_ = false;
    bool headerRead_ = false;
    coff::CoffFileHeader header_{};
    const uint8_t* stringBytes_ = nullptr;
    uint32_t stringCount_ = 0;
    DebugSection* sections_ = nullptr;
    ModuleListHolder* holder_ = nullptr;
    CodeRange* codeRanges_ = nullptr;
    NrCoffDownloadStructure* chain_ = nullptr;
    // Function names of alias sections with the move they take (the first
    // section that lists a name decides).
    std::unordered_map<const char*, int32_t> functionDeltas_;
    // The function whose ".bf" is expected next.
    struct Pending {
        const char* name = nullptr;
        uint32_t index = 0;
        uint32_t value = 0;
        uint32_t size = 0;
        uint8_t storageClass = 0;
        bool set = false;
    } pending_;
};

}  // namespace nwb
