// The binding to the processor family's disassembler module: loads its
// shared library, binds its one entry and offers the two uses of the IDE,
// the listing for the disassembly window and the length of a call.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ide/debug/disassembly_line.h"

namespace nwb {

// The module's entry: (flags in/out, address, code units, text or null) ->
// length in units, 0 when nothing decodes.
using DisassembleEntry = uint32_t (*)(uint32_t* flags, uint32_t address, const uint16_t* code, char* text);

class NrDisassembly {
public:
    static constexpr uint32_t kFlagCall = 1u << 0;
    static constexpr int kLengthShift = 1;
    static constexpr uint32_t kLengthMask = 0xFu;
    static constexpr uint32_t kFlagLongAddress = 1u << 5;
    static constexpr int kTextSize = 60;
    static constexpr const char* kEntryName = "Disassemble";
    static constexpr const char* kLibrarySuffix = ".so";

    NrDisassembly() = default;
    virtual ~NrDisassembly();
    NrDisassembly(const NrDisassembly&) = delete;
    NrDisassembly& operator=(const NrDisassembly&) = delete;

    void SetMaxInstructionSize(uint32_t size) { maxSize_ = size; }
    uint32_t GetMaxInstructionSize() const { return maxSize_; }
    void SetEmulatorType(uint32_t type) { emulatorType_ = type; }
    uint32_t GetEmulatorType() const { return emulatorType_; }
    void SetLibraryName(const std::string& name) { name_ = name; }
    const std::string& GetLibraryName() const { return name_; }
    void SetLongAddressMode(int mode) { longAddress_ = mode; }
    int GetLongAddressMode() const { return longAddress_; }
    // Where the library is looked for first (the program's folder).
    void SetProgramFolder(const std::string& folder) { folder_ = folder; }

    // 1 when "<name>.so" loaded and its entry is bound, else 0.
    int Load();
    // The platform's answer (nonzero: success), 1 when nothing was loaded.
    int Unload();
    bool IsBound() const { return entry_ != nullptr; }
    // The length of a call at code, 0 for other instructions, -1 unbound.
    int GetCallLength(const uint16_t* code);
    // The length of the instruction at code, 0 when it does not decode, -1 unbound.
    int GetInstructionLength(const uint16_t* code);
    // The listing of the count units of code from address on, one line per instruction with all
    // its units, at most maxLines lines; it ends at an instruction that does not decode or that
    // needs units beyond count. The number of lines (lines holds them); 0 unbound.
    uint32_t DisassembleBlock(std::vector<DisassemblyLine>& lines, uint32_t address, const uint16_t* code,
                              uint32_t count, uint32_t maxLines);
    // Binds an entry directly (a module linked in, or a test's).
    void BindEntry(DisassembleEntry entry) { entry_ = entry; }

private:
    uint32_t Flags() const { return longAddress_ ? kFlagLongAddress : 0; }

    uint32_t maxSize_ = 0;
    uint32_t emulatorType_ = 0;
    std::string name_;
    DisassembleEntry entry_ = nullptr;
    void* library_ = nullptr;
    int longAddress_ = 0;
    std::string folder_;
};

}  // namespace nwb
