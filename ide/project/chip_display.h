// The device information sheet's contents without its drawing: the record of
// a chip with its address spaces, the Velk register rows of a register mask,
// and the check boxes of the expanded banks and of the selected ports.
// The register rows are the chip's system register table, the one the
// standard register window shows: the sheet keeps no list of its own.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ide/project/records.h"

namespace nwb {

class NrMcuDatabase;

// What the sheet shows: the record, three texts (name, start, length) per address space and,
// for a Velk chip, its system register table.
struct ChipDisplay {
    CHIPDISPLAYINFO info;
    std::vector<std::string> addressSpaces;
    RegisterTable systemRegisters;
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
    std::string description;
    std::string identifier;  // the register's name in capitals
    std::string address;     // two hexadecimal digits
    bool operator==(const VelkRegisterRow&) const = default;
};
// Bits 0-15 of the register mask are the control registers the sheet lists.
inline constexpr int kVelkRegisterRows = 16;
// For each bit set in the mask, bit 0 first, the table's row that carries the bit (none where no
// row does); none for another family. A two-byte row opens a pair of rows and stands for its low
// byte: its identifier ends in "L" (the window's "sp" cell is SPL with SPH beside it).
std::vector<VelkRegisterRow> VelkRegisterRowsOf(const std::string& family, int32_t registerMask,
                                                const RegisterTable& table);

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
