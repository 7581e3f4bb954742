#include "ide/views/cache_mem.h"

#include <algorithm>

namespace nwb {

NrCacheMem::NrCacheMem(TargetMemory& target) : target_(target) {
    tags_.fill(kNeverFilledTag);
    states_.fill(kNeverFilled);
}

int NrCacheMem::FindLine(uint32_t address) const {
    for (int i = 0; i < kLineCount; ++i) {
        const uint32_t tag = tags_[static_cast<size_t>(i)];
        // The sum is taken in 64 bits because a tag of 0xFFFFFFC0 plus 64 would wrap to 0.
        if (address >= tag && static_cast<uint64_t>(address) < static_cast<uint64_t>(tag) + kLineSize) return i;
    }
    return -1;
}

int NrCacheMem::FindFreeLine() const {
    for (int i = 0; i < kLineCount; ++i)
        if ((states_[static_cast<size_t>(i)] & 1) == 0) return i;
    // With every line valid, the last one is given up and refilled.
    return kLineCount - 1;
}

int NrCacheMem::FillLine(uint32_t aligned) {
    const int line = FindFreeLine();
    auto& buffer = lines_[static_cast<size_t>(line)];
    if (!buffer) buffer = std::make_unique<Line>();
    if (!target_.ReadTargetMemory(buffer->data(), aligned, kLineSize, readCode_)) return -1;
    // Tag and state are set after the read succeeded, so a failed one never marks the line valid
    // for the new address.
    tags_[static_cast<size_t>(line)] = aligned;
    states_[static_cast<size_t>(line)] = kValid;
    return line;
}

bool NrCacheMem::Read(uint16_t* out, uint32_t address, uint32_t count) {
    while (count > 0) {
        int line = FindLine(address);
        if (line < 0 || (states_[static_cast<size_t>(line)] & 1) == 0) {
            line = FillLine(address - address % kLineSize);
            if (line < 0) return false;
        }
        const uint32_t from = address - tags_[static_cast<size_t>(line)];
        const uint32_t n = std::min(count, kLineSize - from);
        std::copy_n(lines_[static_cast<size_t>(line)]->data() + from, n, out);
        out += n;
        count -= n;
        // The last line of the 32-bit space ends the read.
        if (static_cast<uint64_t>(address) + n > UINT32_MAX) break;
        address += n;
    }
    return true;
}

void NrCacheMem::Store(uint32_t address, uint16_t unit) {
    const int line = FindLine(address);
    // The buffer test is needed: the never-filled tag 0xFFFFFF matches addresses up to 0x100003E
    // on lines that have no buffer yet.
    if (line >= 0 && lines_[static_cast<size_t>(line)]) (*lines_[static_cast<size_t>(line)])[address % kLineSize] = unit;
}

bool NrCacheMem::Write(const uint16_t* in, uint32_t address, uint32_t count) {
    // A write the target refused leaves the cached copy as the target holds it.
    if (!target_.WriteTargetMemory(in, address, count, writeCode_)) return false;
    if (count > 0) Store(address, in[0]);
    return true;
}

bool NrCacheMem::ReadBack(uint32_t address, uint16_t& unit) {
    if (!target_.ReadTargetMemory(&unit, address, 1, readCode_)) return false;
    Store(address, unit);
    return true;
}

void NrCacheMem::Invalidate() {
    for (uint8_t& state : states_) state = static_cast<uint8_t>(state & ~1u);
}

}  // namespace nwb
