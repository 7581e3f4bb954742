// The records the device database fills: the project's target description,
// the chip record of the main frame, register, peripheral and debug-menu
// tables, the device information sheet's record and the application packages.
// Texts have no fixed width: names of any length are kept whole.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ide/project/families.h"

namespace nwb {

// Address-space lists, newest node first (a list built from spaces 1..n runs from n down to 1).
struct ADDRSPACENAME {
    std::unique_ptr<ADDRSPACENAME> next;
    std::string name;
    ADDRSPACENAME() = default;
    ADDRSPACENAME(const ADDRSPACENAME&) = delete;
    ADDRSPACENAME& operator=(const ADDRSPACENAME&) = delete;
    ~ADDRSPACENAME();  // frees the rest of the list without recursion
};

struct ADDRRANGE {
    std::unique_ptr<ADDRRANGE> next;
    uint32_t start = 0;
    uint32_t length = 0;
    std::string name;  // a copy of the space's name, so a range outlives the name list
    ADDRRANGE() = default;
    ADDRRANGE(const ADDRRANGE&) = delete;
    ADDRRANGE& operator=(const ADDRRANGE&) = delete;
    ~ADDRRANGE();
};

// A project's target: the chip, its family and tool family, its address spaces.
struct TARGETINFO {
    std::string chipId;
    std::string familyName;
    std::string spareName;
    int32_t familyId = 0;
    int32_t groupId = 0;
    int32_t outputFormat = 0;
    int32_t addressSpaceCount = 0;
    std::unique_ptr<ADDRRANGE> addressRanges;
    int32_t exclude = 0;
    std::string excludeText;
    std::string description;
    int32_t romless = 0;
    std::string compilerLibrary;
    std::string archiverLibrary;
    std::string iniFile;
    int32_t alwaysCallC = 0;
    std::unique_ptr<ADDRSPACENAME> addressSpaceNames;

    // Empties the names and numbers (the family id stays) and frees both lists.
    void Clear();
};

// The main frame's record of the selected chip and emulator.
struct CHIPINFO {
    static constexpr uint32_t kDefaultPandexRomSize = 0x10000;

    std::string FPGAName;
    std::string FlashUtilName;
    std::string BootName;
    std::string FirmwareName;
    std::string CfgFirmwareName;
    std::string FirmwarePath;
    int32_t FamilyType = 0;
    int32_t EmulatorType = emu::kVelk;  // until the family row is read
    int32_t AddressMode = 0;
    uint32_t ResetAddress = 0;
    uint32_t ProgLength = 0;
    uint32_t RFileLength = 0;
    uint32_t PandexRomSize = kDefaultPandexRomSize;
    int32_t Spare = 0;
    int32_t FixedXStart = 0;
    uint32_t XDataStart = 0;
    uint32_t XDataLength = 0;
    uint16_t ExpandedBankMask = 0;
    uint32_t RegisterMask = 0;
    std::string EmulatorName;
    int32_t MaxSizeInstruction = 0;
    std::string DisassemblyDLL;
    int32_t PandexId = 0;
    int32_t Romless = 0;
    uint32_t RomSize = 0;
    int32_t OTPSupport = 0;
    int32_t ResetGoSupport = 0;
    int32_t Simulator = 0;
    int32_t TwinIceChip = 0;
    uint32_t CGRomMemory = 0;
    uint32_t PandexXDataStart = 0;
    uint32_t PandexXDataLength = 0;
    uint32_t EepromSize = 0;
    uint32_t EepromStart = 0;
    int32_t ConfigureMode = 0;
    uint32_t ScratchLength = 0;
    uint32_t ScratchStart = 0;
    uint32_t PeripheralMask = 0;
    std::string PeripheralTable;
    uint32_t PortsRegisterMask = 0;
    std::string PortsRegisterTable;
    std::string SystemRegisterTable;
    uint32_t TCRegisterMask = 0;
    std::string TCRegisterTable;
    std::string AppsTable;
    int32_t CheckSumWord = 1;
    int32_t ChipMenuId = 0;
    int32_t PandexMenuId = 0;
    int32_t ExtendedOptions = 0;
    int32_t OptionBytes = 1;
    int32_t OptionTableId = 0;
    int32_t ICSPOnly = 0;
    int32_t ICSPSupport = 0;
    int32_t ReadOption = 0;
    int32_t WebSupport = 0;
    int32_t InitialSetting = 0;
};

// One row of a register table; "null" names a row that holds no register.
struct REGISTERDESC {
    static constexpr const char* kNoRegister = "null";
    std::string name = kNoRegister;
    uint32_t address = 0;
    int32_t size = 0;
    int32_t type = 0;
    int32_t expandedBank = 0;
    int32_t index = 0;
    uint32_t mask = 0;
    // What the register is for, where its table says (the device sheet lists it).
    std::string description;
};

inline constexpr size_t kRegisterRows = 32;
inline constexpr size_t kPeripheralCount = 16;
inline constexpr size_t kMenuWindows = 32;

using RegisterTable = std::array<REGISTERDESC, kRegisterRows>;

struct PERIPHERALINFO {
    int32_t id = 0;
    std::string name;
    uint32_t startAddress = 0;
    uint32_t endAddress = 0;
    uint32_t registerMask = 0;
    std::string registerTable;
    RegisterTable registers;
};

using PeripheralTable = std::array<PERIPHERALINFO, kPeripheralCount>;

struct DEBUGMENUINFO {
    int32_t menuId = 0;
    int32_t menuMask = 0;
    std::string menuName;
    std::array<int32_t, kMenuWindows> windowIds{};
    int32_t familyType = 0;
};

// The debugger settings' padding of program downloads: the frame's one
// record, read from and written to the workspace, that the download hands to
// the connection. Width 8 or 16, a 16-bit value, mode 0 (none) up to 4.
// The modes are also the memory download dialog's pad choices.
enum PadMode : int32_t { kPadNone = 0, kPadFF = 1, kPad7F = 2, kPad00 = 3, kPadOther = 4 };

struct PadSettings {
    static constexpr int32_t kDefaultWidth = 8;
    int32_t width = kDefaultWidth;
    uint16_t value = 0;
    int32_t mode = 0;
};

// Emulator ids (the device database's) from this one up name a simulator.
inline constexpr int32_t kFirstSimulatorId = 200;

// The device information sheet's record.
struct CHIPDISPLAYINFO {
    std::string chipId;
    std::string description;
    std::string familyName;
    uint16_t expandedBankMask = 0;
    uint16_t registerFileBits = 0;
    int32_t registerMask = 0;
    // Four texts per emulator of the chip: name, firmware, ROM size, FPGA.
    std::vector<std::string> emulators;
};

// An application package of the chip.
struct APPSINFO {
    std::string name;
    std::string registryKey;
    std::string installPath;
    std::string version;
    std::string includeFolder;
    std::string libraryFolder;
    // Full paths of the package's library files that exist; none when no file does.
    std::optional<std::vector<std::string>> libraries;
};

struct KivoGenData {
    int32_t DefaultTick = 0;
    std::string RegistryPath;
};

// A node of a list of include names.
struct NrIncludeNode {
    NrIncludeNode* next = nullptr;
    std::string name;
};

}  // namespace nwb
