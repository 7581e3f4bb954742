#include "ide/settings/assembler_page_rules.h"

#include "ide/project/families.h"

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

void AsmAppendIncludeFolder(std::string& includePath, const std::string& folder) {
    includePath += (includePath.empty() ? "" : " ,") + folder;
}

}  // namespace nwb
