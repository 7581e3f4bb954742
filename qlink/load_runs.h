// The bytes a link loads, run by run, as the load files write them: each
// section's data at its placed addresses, a copy's at the copy. The hex
// writer writes these runs, and the check of spaces sharing addresses reads
// the same ones, so what is checked is what is written.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qlink/link.h"

namespace qlink {

struct LoadRun {
    const LinkSection* section = nullptr;  // the section (or copy) the bytes are of
    const AddressSpace* space = nullptr;   // the space they are loaded in
    std::uint8_t spaceClass = 0;           // the class that picks their load file
    std::uint32_t address = 0;             // in the space's units
    const std::uint8_t* data = nullptr;
    std::size_t units = 0;
    unsigned unit = 1;                                       // bytes per unit, least significant first
    std::shared_ptr<const std::vector<std::uint8_t>> owned;  // a copy's split bytes
};

// Every run of the link, by space and placement order.
std::vector<LoadRun> lnkLoadRuns();
// The memory sections take without bytes of their own in `runs` (`.space`, a noload section,
// a copy's room after its bytes): the program writes it all the same. Runs without data,
// never written.
std::vector<LoadRun> lnkReservedRuns(const std::vector<LoadRun>& runs);

// After placement: bytes or reserved memory of two spaces on the same
// addresses of one memory of the chip, or (with hex output) bytes of two
// spaces on those of one load file, are said naming both sections, the
// addresses and the memory or file. Bytes a load file puts where its reader
// takes them for another memory are an error.
void lnkCheckSharedAddresses(const std::vector<LoadRun>& runs, const std::vector<LoadRun>& reserved);

}  // namespace qlink
