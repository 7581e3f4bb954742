// What the debugger's two settings pages show and hand back: "Pad Memory"
// (how a download fills the memory the program leaves free) and "External
// Memory" (a ROM-less part's external code memory, shown only). Their
// category list swaps one for the other in the debugger's tab.
#pragma once
#include <array>
#include <functional>
#include <string>

#include "ide/project/records.h"
#include "ide/settings/settings_sheet.h"
#include "ide/settings/text_field_rule.h"

namespace nwb {

enum DbgCategory { kDbgPadMemory, kDbgExternalMemory };
inline constexpr std::array<const char*, 2> kDbgCategoryNames = {"Pad Memory", "External Memory"};
inline constexpr const char* kDebuggerTabTitle = "Debugger";

inline constexpr unsigned kDbgMsgInvalidPad = 80;
inline constexpr const char* kDbgInvalidPadText = "Value selected not valid. ";
// The pad value's edit, as its label names it.
inline constexpr const char* kPadValueField = "Pad Value (Hex)";

// The record's data width follows the connection's address mode: 1 keeps
// 8 bits (and the value's low byte), 2 is 16 bits, any other 8.
void ApplyAddressMode(PadSettings& pad, int addressMode);

struct PadMemoryPage {
    std::string valueText;  // hexadecimal
    int mode = kPadNone;
    int digits = 2;  // 2 for 8-bit units, 4 for 16-bit ones; the edit's limit too

    void SetPadSettings(const PadSettings& pad);
    // The value read as far as it is hexadecimal (empty: 0); the width stays.
    void GetPadSettings(PadSettings& pad) const;
    // A mode radio: None empties the text, FF, 7F and 00 write their value
    // in the unit's digits, Other keeps the text.
    void ChooseMode(int newMode);
};
// Upper-cases the text; valid when every character is a hexadecimal digit (empty too).
bool PadValueValid(std::string& text);
// The value's edit takes at most the unit's digits, typed or pasted; a longer text is
// refused whole and said, never cut to its first digits.
TextFieldRule PadValueRule(int digits);

struct ExternalSize {
    int id;
    const char* caption;
    int bytes;
};
inline constexpr std::array<ExternalSize, 9> kExternalSizes = {{
    {1189, "0.5K", 512}, {1190, "1K", 1024}, {1191, "2K", 2048}, {1192, "4K", 4096}, {1193, "8K", 8192},
    {1194, "16K", 16384}, {1195, "24K", 24576}, {1196, "32K", 32768}, {1197, "64K", 65536},
}};
// The radio a size checks: its own, or "4K" for a size no radio stands for.
int ExternalSizeIndex(int bytes);

struct ExternalMemoryPage {
    int size = 1024;
    int romless = 0;
    // The device's program memory size ("Set Default").
    std::function<int()> deviceRomSize;
    void SetExternalMemory(int bytes, int romlessFlag) { size = bytes, romless = romlessFlag; }
};

// The two pages, owned by the frame's side; they swap themselves in the tab.
struct DebuggerPages : CategoryPageSource {
    PadMemoryPage pad;
    ExternalMemoryPage external;
    int category = kDbgPadMemory;

    SheetPage Page();
    void AddCategoryPage(const std::string& category, CSettingsSheet& sheet) override;
};

}  // namespace nwb
