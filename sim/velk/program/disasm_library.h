// The disassembler library the listing loads on first use: "velkdisasm.so"
// from the program's own folder, entry "Disassemble" bound by name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velk {

constexpr const char* kDisasmLibraryName = "velkdisasm.so";
constexpr const char* kDisasmEntryName = "Disassemble";
constexpr size_t kDisasmTextSize = 60;
constexpr size_t kDisasmMaxUnits = 10;

using DisassembleEntry = uint32_t (*)(uint32_t* flags, uint32_t address, const uint16_t* code, char* text);

struct DisassemblyLine {
    uint32_t address;
    uint16_t length;
    uint16_t code[kDisasmMaxUnits];
    char text[82];
};

class DisassemblerLibrary {
public:
    DisassemblerLibrary() = default;
    ~DisassemblerLibrary();
    DisassemblerLibrary(const DisassemblerLibrary&) = delete;
    DisassemblerLibrary& operator=(const DisassemblerLibrary&) = delete;

    // Loads the named file (a bare name is looked for beside the program);
    // 1 when the library and its entry are there, else 0.
    int Load(const std::string& name);
    bool Loaded() const { return entry_ != nullptr; }
    // Lines filled, at most `limit`.
    uint16_t DisassembleRange(std::vector<DisassemblyLine>& lines, uint16_t start, const uint16_t* units,
                              uint16_t unitCount, uint16_t limit);

private:
    void* module_ = nullptr;
    DisassembleEntry entry_ = nullptr;
};

}  // namespace velk
