#include "ide/debug/commands/disassembly.h"

#include <algorithm>
#include <iterator>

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

int NrDisassembly::GetInstructionLength(const uint16_t* code) {
    if (!entry_) return -1;
    uint32_t flags = Flags();
    return static_cast<int>(entry_(&flags, 0, code, nullptr));
}

uint32_t NrDisassembly::DisassembleBlock(std::vector<DisassemblyLine>& lines, uint32_t address, const uint16_t* code,
                                         uint32_t count, uint32_t maxLines) {
    uint32_t n = 0;
    uint32_t consumed = 0;
    char text[kTextSize];
    // A module reads as many units as the instruction it decodes needs: near the block's end it
    // reads a copy padded to the longest instruction, never past the caller's units.
    uint16_t tail[kLengthMask + 1] = {};
    while (entry_ && n < maxLines && consumed < count) {
        uint32_t flags = Flags();
        text[0] = '\0';
        const uint32_t left = count - consumed;
        const uint16_t* units = code + consumed;
        if (left < std::size(tail)) {
            std::fill(std::begin(tail), std::end(tail), uint16_t{0});
            std::copy(units, units + left, tail);
            units = tail;
        }
        const uint32_t length = entry_(&flags, address, units, text);
        if (length == 0 || length > count - consumed) break;  // nothing decodes, or the instruction is cut off
        // The records of the last listing are reused, so that their buffers are not made again.
        if (n == lines.size()) lines.emplace_back();
        DisassemblyLine& line = lines[n];
        line.address = address;
        line.length = length;
        line.code.assign(code + consumed, code + consumed + length);
        text[kTextSize - 1] = '\0';
        line.text = text;
        consumed += length;
        address += length;
        ++n;
    }
    lines.resize(n);
    return n;
}

}  // namespace nwb
