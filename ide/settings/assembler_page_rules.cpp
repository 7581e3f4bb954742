/*
 * Decides how the assembler settings pages react to input, with functions that keep no state:
 * values come in and the answer goes back, except that a browsed folder is added to the caller's
 * string in place. The two quoted texts take their stored prefix and label from one shared table.
 */
#include "ide/settings/assembler_page_rules.h"

#include "ide/project/families.h"
#include "ide/project/workspace_format.h"
#include "ide/settings/stored_text.h"

namespace nwb {

int AsmCategoryOf(std::string_view name) {
    for (std::size_t i = 0; i < kAsmCategoryNames.size(); ++i)
        if (name == kAsmCategoryNames[i]) return static_cast<int>(i);
    return -1;
}

int ThreeStateClick(int current, bool inEffect) {
    if (current == 0) return inEffect ? 1 : 2;
    return 0;
}

int ThreeStateFollow(int current, bool inEffect) {
    if (inEffect && current == 2) return 1;
    if (!inEffect && current == 1) return 2;
    return current;
}

bool AsmTransformJumpsEnabled(int familyType) {
    switch (familyType) {
    case emu::kVelk: case emu::kVelkPlus: case emu::kOrvoB: case emu::kPeripheral: case emu::kOrvoN: return true;
    default: return false;
    }
}

std::optional<std::string> RefuseAsmText(AsmText which, std::string_view before, std::string_view after) {
    // The enum value is the index, so the rows must stay in AsmText order.
    const AsmTextRow& row = kAsmTextRows[static_cast<std::size_t>(which)];
    // The characters around the value use up the line too: the prefix takes 5 and the closing
    // quote 1, so 6 are lost to the text.
    const std::size_t fixed = std::string_view(row.item).size() + std::string_view(kAsmItemEnd).size();
    return RefuseWholeText({row.field, "", RoomOnLine(wsf::kAsm, fixed)}, before, after);
}

std::optional<std::string> AsmSettingOfItem(std::string_view item) {
    for (const AsmTextRow& row : kAsmTextRows)
        if (item.starts_with(row.item))
            return std::string(kAsmPageCaption) + kSettingPathJoin + kAsmCategoryNames[kAsmPreprocessor] +
                   kSettingPathJoin + row.field;
    return std::nullopt;
}

void AsmAppendIncludeFolder(std::string& includePath, const std::string& folder) {
    includePath += (includePath.empty() ? "" : " ,") + folder;
}

}  // namespace nwb
