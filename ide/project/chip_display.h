// The device information sheet's contents without its drawing: the record of
// a chip with its address spaces, the Velk register rows of a register mask,
// and the check boxes of the expanded banks and of the selected ports.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ide/project/records.h"

namespace nwb {

class NrMcuDatabase;

// What the sheet shows: the record and three texts (name, start, length) per address space.
struct ChipDisplay {
    CHIPDISPLAYINFO info;
    std::vector<std::string> addressSpaces;
};

// SetChip: chip, description and family from the target, its address spaces
// in the database's order, then the masks and emulators from the database
// (which must have read the target's family last, as GetAddressSpaces does).
bool FillChipDisplay(NrMcuDatabase& db, const TARGETINFO& target, ChipDisplay& display);

// Chip Data for a chip name: its family, its address spaces and the record.
// False when the database could not give the address spaces.
bool LoadChipDisplay(NrMcuDatabase& db, const std::string& chip, ChipDisplay& display);

// Only the Velk family has the register and other pages (name compared without case).
bool ShowsVelkPages(const std::string& family);

struct VelkRegisterRow {
    const char* description;
    const char* identifier;
    const char* address;
};
inline constexpr int kVelkRegisterRows = 16;
// Rows whose bit is set in the mask, bit 0 first; none for another family.
std::vector<VelkRegisterRow> VelkRegisterRowsOf(const std::string& family, int32_t registerMask);

// A check box of the other page: its id, its text and whether it is checked (else disabled).
struct MaskBox {
    const char* id;
    const char* text;
    bool checked;
};
inline constexpr int kExpandedBanks = 16;
inline constexpr int kPorts = 8;
// "00" to "0F", one per bit of the bank mask.
std::array<MaskBox, kExpandedBanks> ExpandedBankBoxes(uint16_t bankMask);
// "Port 0" to "Port 7"; bit 0 is port 3, bit 1 port 2, bit 2 port 1, bit 3 port 0, bits 4-7 ports 4-7.
std::array<MaskBox, kPorts> PortBoxes(uint16_t registerFileBits);

}  // namespace nwb
