#include "ide/project/chip_display.h"

#include <strings.h>

#include "ide/project/mcu_database.h"

namespace nwb {
namespace {

constexpr const char* kVelk = "Velk";

constexpr VelkRegisterRow kVelkRows[kVelkRegisterRows] = {
    {"Stack Pointer Low Byte", "SPL", "FF"},     {"Stack Pointer High Byte", "SPH", "FE"},
    {"Register Pointer", "RP", "FD"},            {"Program Control Flags", "FLAGS", "FC"},
    {"Interupt Mask Register", "IMR", "FB"},     {"Interupt Request Register", "IRQ", "FA"},
    {"Interupt Priority Register", "IPR", "F9"}, {"Port 0-1 Mode Register", "P01M", "F8"},
    {"Port 3 Mode Register", "P3M", "F7"},       {"Port 2 Mode Register", "P2M", "F6"},
    {"TO Prescaler", "PRE0", "F5"},              {"Timer/Counter 0", "T0", "F4"},
    {"T1 Prescaler", "PRE1", "F3"},              {"Timer/Counter 1", "T1", "F2"},
    {"Timer Mode", "TMR", "F1"},                 {"Serial I/O", "SIO", "F0"},
};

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
    for (const ADDRRANGE* r = target.addressRanges.get(); r; r = r->next.get()) ranges.push_back(r);
    display.addressSpaces.clear();
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        display.addressSpaces.push_back((*it)->name);
        display.addressSpaces.push_back(std::to_string(static_cast<int32_t>((*it)->start)));
        display.addressSpaces.push_back(std::to_string(static_cast<int32_t>((*it)->length)));
    }
    return db.GetChipDisplayInfo(display.info);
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

std::vector<VelkRegisterRow> VelkRegisterRowsOf(const std::string& family, int32_t registerMask) {
    std::vector<VelkRegisterRow> rows;
    if (!ShowsVelkPages(family)) return rows;
    for (int bit = 0; bit < kVelkRegisterRows; ++bit)
        if (registerMask & (1 << bit)) rows.push_back(kVelkRows[bit]);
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
    for (int bit = 0; bit < kPorts; ++bit)
        if ((registerFileBits >> bit) & 1) boxes[kPortOfBit[bit]].checked = true;
    return boxes;
}

}  // namespace nwb
