// The start-up register dialogs without their drawing: numbers typed in hex or
// decimal with a limit each, checked in a fixed order with the first failure's
// message; the program counter and stack form, the OrvoBT form and the OrvoN
// form with its four chip selects and RAM settings.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ide/project/frame_services.h"

namespace nwb {

class NrMcuDatabase;

inline constexpr int kHexBase = 16;
inline constexpr int kDecimalBase = 10;
// Numbers are 32-bit everywhere; "no limit" means this one.
inline constexpr uint32_t kNoLimit = 0xFFFFFFFF;

// A value as the dialogs show it: upper-case hex without prefix, or decimal.
std::string FormatNumber(uint32_t value, int base);
// The whole text a number in `base` (digits only) no greater than `limit`; an
// empty text is 0. False for anything else, `value` then untouched.
bool ReadNumber(std::string_view text, int base, uint32_t limit, uint32_t& value);
// A non-empty text read in `from` and written in `to`; texts that do not read stay.
std::string RebaseText(const std::string& text, int from, int to);

// One edit of a form: its control id, its text, its largest value and the
// message shown when the text is not a number within it.
struct NumberField {
    const char* id;
    const char* message;
    uint32_t limit;
    std::string text;
};

// Edits checked in their order, all in one base.
class NumberForm {
public:
    static constexpr int kAllValid = -1;
    std::vector<NumberField> fields;
    int base = kHexBase;

    // Rewrites every non-empty text in the new base.
    void SetBase(int newBase);
    // The index of the first invalid field, or kAllValid; `values` gets every
    // field's value when all are valid.
    int Check(std::vector<uint32_t>& values) const;
    NumberField& Field(const char* id);
};

// Messages of the checks.
inline constexpr const char* kInvalidProgramCounter = "Invalid Program Counter";
inline constexpr const char* kInvalidStack = "Invalid Stack";
inline constexpr const char* kInvalidRombr = "Invalid ROMBR";
inline constexpr const char* kInvalidRamlbr = "Invalid RAMLBR";
inline constexpr const char* kInvalidRamubr = "Invalid RAMUBR";
inline constexpr const char* kInvalidScr = "Invalid SCR";
inline constexpr const char* kInvalidPcr = "Invalid PCR";
inline constexpr const char* kInvalidStackSpl = "Invalid StackSPL";
inline constexpr const char* kInvalidStackSps = "Invalid StackSPS";
inline constexpr const char* kInvalidLowerBound = "Invalid Chip Select Lower Bound";
inline constexpr const char* kInvalidUpperBound = "Invalid Chip Select Upper Bound";
inline constexpr const char* kInvalidControl = "Invalid Chip Select control register";
inline constexpr const char* kInvalidPage = "Invalid Page";

// Control ids of the edits.
namespace initid {
inline constexpr const char* kProgramCounter = "1218";
inline constexpr const char* kStack = "1003";
inline constexpr const char* kScr = "1006";
inline constexpr const char* kRombr = "1223";
inline constexpr const char* kRamubr = "1004";
inline constexpr const char* kRamlbr = "1005";
inline constexpr const char* kPcr = "1007";
inline constexpr const char* kSpl = "1008";
inline constexpr const char* kSps = "1366";
inline constexpr const char* kControl = "1372";
inline constexpr const char* kLowerBound = "1370";
inline constexpr const char* kUpperBound = "1371";
inline constexpr const char* kPage = "1376";
}  // namespace initid

// Program counter and stack, no limit.
NumberForm PcStackForm(uint32_t pc, uint32_t stack, int base);
// Program counter and stack (16 bits), then ROMBR, RAMLBR, RAMUBR, SCR, PCR (8 bits).
NumberForm OrvoBTForm(uint32_t pc, uint32_t stack, const OrvoBTRegisters& registers, int base);
// The OrvoBT form's values back into registers (after a valid Check).
void OrvoBTValues(const std::vector<uint32_t>& values, uint32_t& pc, uint32_t& stack, OrvoBTRegisters& registers);
// The reset address and default stack of a chip (and its SPL stack when asked).
void ChipResetValues(NrMcuDatabase& db, const std::string& chip, uint32_t& pc, uint32_t& stack, uint32_t* spl);

// The OrvoN dialog's values: program counter, both stacks, four chip selects
// of which one is shown, the RAM checks with their page and the ADL mode.
class OrvoNForm {
public:
    static constexpr int kChipSelects = 4;
    static constexpr uint8_t kMaccRam = 0x40;
    static constexpr uint8_t kInternalRam = 0x80;
    static constexpr OrvoNChipSelects kDefaultChipSelects = {0x00, 0x3F, 0x08, 0x40, 0x4F, 0x08,
                                                             0x50, 0x7F, 0x08, 0x80, 0xFF, 0x00};

    OrvoNForm();
    // Opening: the given values, shown in the current base.
    void Load(const StartupValues& values);
    // The values into the texts of the current base (the page only while a RAM check is set).
    void Show();
    // Hex (16) or Decimal (10): every non-empty text rewritten.
    void SetBase(int newBase);
    // The RAM checks changed: without either the page is emptied (and disabled).
    void RamChecksChanged();
    bool PageEnabled() const { return internalRam || maccRam; }
    // Checks in order, storing each valid value as read; the first invalid field or kAllValid.
    int Check();
    // Another chip select: the texts are checked against the current one first;
    // when invalid the current one stays. Returns the check's result.
    int SelectChipSelect(int index);
    // The database's program counter and stacks, the default chip selects, RAM off.
    void Default(NrMcuDatabase& db, const std::string& chip);
    uint8_t RamCtrl1() const;
    // OK after a valid Check: the dialog's values into `values` (the OrvoBT ones stay).
    void Store(StartupValues& values) const;

    NumberForm form;  // program counter, SPL, SPS, lower, upper, control, page (check order)
    int chipSelect = 0;
    bool internalRam = false;
    bool maccRam = false;
    bool adl = true;
    uint32_t pc = 0;
    uint32_t stack = 0;
    uint32_t spl = 0;
    OrvoNChipSelects chipSelects{};
    uint8_t pageMap = 0;
};

}  // namespace nwb

namespace nwb {

// Which start-up dialog a chip opens: "OrvoBTL" (exact) the OrvoBT one,
// "OrvoNB" (exact) or "OrvoNA" (any case) the OrvoN one, else the generic one.
enum class InitialSettingsKind { PcStack, OrvoBT, OrvoN };
InitialSettingsKind InitialSettingsKindOf(const std::string& chip);

}  // namespace nwb

namespace nwb {

// A value in upper-case hex with at least `digits` digits ("%.4X", "%.2X").
std::string FormatHexDigits(uint32_t value, int digits);

}  // namespace nwb
