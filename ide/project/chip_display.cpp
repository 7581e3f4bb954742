/*
 * Turns a chip's database record into the texts and check boxes of an information sheet.
 * LoadChipDisplay builds a target record and hands it to FillChipDisplay, which copies what the
 * target holds and then has the database complete the display. The row and box functions work only
 * from the masks and the table their caller passes.
 */
#include "ide/project/chip_display.h"

#include <strings.h>

#include <cctype>
#include <cstdio>

#include "ide/project/mcu_database.h"

namespace nwb {
namespace {

constexpr const char* kVelk = "Velk";

constexpr int kPairBytes = 2;

// The position is the bank number and has to match kBankTexts; the ids are not in sequence, so
// 1149 belongs to bank 08.
constexpr const char* kBankIds[kExpandedBanks] = {"1148", "1152", "1154", "1156", "1158", "1160", "1162", "1164",
                                                  "1149", "1153", "1173", "1174", "1175", "1176", "1177", "1178"};
constexpr const char* kBankTexts[kExpandedBanks] = {"00", "01", "02", "03", "04", "05", "06", "07",
                                                    "08", "09", "0A", "0B", "0C", "0D", "0E", "0F"};
// Boxes "Port 0" to "Port 7".
constexpr const char* kPortIds[kPorts] = {"1150", "1183", "1185", "1187", "1182", "1184", "1186", "1188"};
constexpr const char* kPortTexts[kPorts] = {"Port 0", "Port 1", "Port 2", "Port 3",
                                            "Port 4", "Port 5", "Port 6", "Port 7"};
// The port each register-file bit stands for.
constexpr int kPortOfBit[kPorts] = {3, 2, 1, 0, 4, 5, 6, 7};

}  // namespace

bool FillChipDisplay(NrMcuDatabase& db, const TARGETINFO& target, ChipDisplay& display) {
    display.info.chipId = target.chipId;
    display.info.description = target.description;
    display.info.familyName = target.familyName;
    // The target's list runs from the last space to the first.
    std::vector<const ADDRRANGE*> ranges;
    // Borrowed pointers, valid while the target lives; reading them backwards turns a list C, B, A
    // into A, B, C.
    for (const ADDRRANGE* r = target.addressRanges.get(); r; r = r->next.get()) ranges.push_back(r);
    display.addressSpaces.clear();
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        display.addressSpaces.push_back((*it)->name);
        // Signed decimal: a start of 0xFFFFFFFF is shown as -1, and the length is treated alike.
        display.addressSpaces.push_back(std::to_string(static_cast<int32_t>((*it)->start)));
        display.addressSpaces.push_back(std::to_string(static_cast<int32_t>((*it)->length)));
    }
    // Cleared before the first return, so a display used again for another family, or after a
    // failed lookup, does not keep the previous chip's registers.
    display.systemRegisters.fill(REGISTERDESC{});
    if (!db.GetChipDisplayInfo(display.info)) return false;
    if (!ShowsVelkPages(display.info.familyName)) return true;
    CHIPINFO chip;
    return db.GetChipInfo(chip, target.chipId, target.familyName) &&
           db.GetRegisterTable(chip.SystemRegisterTable, display.systemRegisters);
}

bool LoadChipDisplay(NrMcuDatabase& db, const std::string& chip, ChipDisplay& display) {
    TARGETINFO target;
    target.chipId = chip;
    db.GetFamilyOfTarget(chip, target.familyName);
    std::unique_ptr<ADDRSPACENAME> names;
    std::string family = target.familyName;
    if (!db.GetAddressSpaces(target, names, family)) return false;
    return FillChipDisplay(db, target, display);
}

bool ShowsVelkPages(const std::string& family) { return strcasecmp(family.c_str(), kVelk) == 0; }

std::vector<VelkRegisterRow> VelkRegisterRowsOf(const std::string& family, int32_t registerMask,
                                                const RegisterTable& table) {
    std::vector<VelkRegisterRow> rows;
    if (!ShowsVelkPages(family)) return rows;
    for (int bit = 0; bit < kVelkRegisterRows; ++bit) {
        const uint32_t b = 1u << bit;
        if (!(static_cast<uint32_t>(registerMask) & b)) continue;
        for (const REGISTERDESC& r : table) {
            // The first match ends the search, so a bit gives at most one row, while a table row
            // whose mask has two bits can appear twice.
            if (r.name == REGISTERDESC::kNoRegister || !(r.mask & b)) continue;
            // The suffix goes on before the capitals: "sp" of size 2 becomes "spl", then "SPL".
            std::string identifier = r.name + (r.size == kPairBytes ? "l" : "");
            for (char& c : identifier) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            char address[8];
            std::snprintf(address, sizeof address, "%02X", r.address);
            rows.push_back({r.description, identifier, address});
            break;
        }
    }
    return rows;
}

std::array<MaskBox, kExpandedBanks> ExpandedBankBoxes(uint16_t bankMask) {
    std::array<MaskBox, kExpandedBanks> boxes{};
    for (int k = 0; k < kExpandedBanks; ++k) boxes[k] = {kBankIds[k], kBankTexts[k], ((bankMask >> k) & 1) != 0};
    return boxes;
}

std::array<MaskBox, kPorts> PortBoxes(uint16_t registerFileBits) {
    std::array<MaskBox, kPorts> boxes{};
    for (int port = 0; port < kPorts; ++port) boxes[port] = {kPortIds[port], kPortTexts[port], false};
    // Bits do not follow port order, so the boxes are set up first and then checked through
    // kPortOfBit: 0x0011 checks Port 3 and Port 4. Bits above 7 are ignored.
    for (int bit = 0; bit < kPorts; ++bit)
        if ((registerFileBits >> bit) & 1) boxes[kPortOfBit[bit]].checked = true;
    return boxes;
}

}  // namespace nwb
