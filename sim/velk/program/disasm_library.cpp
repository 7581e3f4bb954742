/*
 * Binds a disassembler from a shared library at run time and uses it to turn a block of code units
 * into text lines. Load must succeed first; until then DisassembleRange returns 0. The object owns
 * the module, and the entry pointer is valid only while that module stays open.
 */
#include "sim/velk/program/disasm_library.h"

#include <cstring>

#include "platform/dynlib.h"
#include "platform/paths.h"

namespace velk {

DisassemblerLibrary::~DisassemblerLibrary() {
    if (module_) platform::libraryClose(module_);
}

int DisassemblerLibrary::Load(const std::string& name) {
    const std::string path =
        name.find('/') == std::string::npos ? platform::folderOfCode(reinterpret_cast<const void*>(&kDisasmLibraryName)) + name
                                            : name;
    void* module = platform::libraryOpen(path);
    if (!module) return 0;
    auto entry = reinterpret_cast<DisassembleEntry>(platform::librarySymbol(module, kDisasmEntryName));
    if (!entry) {
        platform::libraryClose(module);
        return 0;
    }
    // The old module is given up only once the new one has its entry, so a failed Load leaves the
    // previous library working.
    if (module_) platform::libraryClose(module_);
    module_ = module;
    entry_ = entry;
    return 1;
}

uint16_t DisassemblerLibrary::DisassembleRange(std::vector<DisassemblyLine>& lines, uint16_t start,
                                               const uint16_t* units, uint16_t unitCount, uint16_t limit) {
    if (!entry_ || limit == 0) return 0;
    uint32_t offset = 0;
    uint32_t address = start;
    uint16_t count = 0;
    while (offset < unitCount) {
        uint32_t flags = 0;
        char text[kDisasmTextSize + 1] = {};
        const uint32_t length = entry_(&flags, address & 0xFFFF, units + offset, text);
        if (length == 0 || length > kDisasmMaxUnits) break;
        offset += length;
        // An instruction running past the block is dropped: with 5 units, one of length 2 at
        // offset 4 ends at 6.
        if (offset > unitCount) break;
        DisassemblyLine line{};
        line.address = address & 0xFFFF;
        line.length = static_cast<uint16_t>(length);
        // offset has already moved on, so the instruction's units start length back.
        std::memcpy(line.code, units + offset - length, length * sizeof(uint16_t));
        std::strncpy(line.text, text, sizeof line.text - 1);
        lines.push_back(line);
        address += length;
        if (++count >= limit) break;
    }
    return count;
}

}  // namespace velk
