#include "ide/debug/commands/disassembly.h"

#include <cstring>

#include "platform/dynlib.h"

namespace nwb {

NrDisassembly::~NrDisassembly() {
    if (library_) platform::libraryClose(library_);
}

int NrDisassembly::Load() {
    // The database names some modules with their suffix already.
    const std::string suffix = kLibrarySuffix;
    const bool named = name_.size() >= suffix.size() && name_.compare(name_.size() - suffix.size(), suffix.size(), suffix) == 0;
    const std::string file = named ? name_ : name_ + suffix;
    // The program's own folder first, then the platform's search.
    void* library = nullptr;
    if (!folder_.empty()) library = platform::libraryOpen(folder_ + "/" + file);
    if (!library) library = platform::libraryOpen(file);
    if (!library) return 0;
    auto entry = reinterpret_cast<DisassembleEntry>(platform::librarySymbol(library, kEntryName));
    if (!entry) {
        platform::libraryClose(library);
        return 0;
    }
    if (library_) platform::libraryClose(library_);
    library_ = library;
    entry_ = entry;
    return 1;
}

int NrDisassembly::Unload() {
    int result = 1;
    if (library_) {
        platform::libraryClose(library_);
        result = 1;
    }
    library_ = nullptr;
    entry_ = nullptr;
    return result;
}

int NrDisassembly::GetCallLength(const uint16_t* code) {
    if (!entry_) return -1;
    uint32_t flags = Flags();
    entry_(&flags, 0, code, nullptr);
    if (!(flags & kFlagCall)) return 0;
    return static_cast<int>((flags >> kLengthShift) & kLengthMask);
}

uint16_t NrDisassembly::DisassembleLines(XT_DISASM* rows, uint32_t start, const uint16_t* code, uint16_t count,
                                         uint16_t maxRows) {
    if (!entry_) return 0;
    uint16_t n = 0;
    uint32_t consumed = 0;
    uint32_t address = start;
    char text[kTextSize];
    while (n < maxRows && consumed < count) {
        uint32_t flags = Flags();
        text[0] = '\0';
        const uint32_t len = entry_(&flags, address, code + consumed, text);
        if (len == 0) break;
        consumed += len;
        if (consumed > count) break;  // the last instruction is incomplete
        XT_DISASM& row = rows[n];
        row.address = address;
        row.length = static_cast<uint16_t>(len);
        const uint32_t copy = len < kDisasmMaxUnits ? len : kDisasmMaxUnits;
        std::memcpy(row.code, code + consumed - len, copy * sizeof(uint16_t));
        text[kTextSize - 1] = '\0';
        row.text = text;
        address += len;
        ++n;
    }
    return n;
}

}  // namespace nwb
