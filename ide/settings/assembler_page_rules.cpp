#include "ide/settings/assembler_page_rules.h"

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
    case 1: case 5: case 6: case 8: case 9: return true;
    default: return false;
    }
}

void AsmAppendIncludeFolder(std::string& includePath, const std::string& folder) {
    includePath += (includePath.empty() ? "" : " ,") + folder;
}

}  // namespace nwb
