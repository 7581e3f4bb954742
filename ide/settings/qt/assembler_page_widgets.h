// The assembler's four category pages as widgets over their page states.
#pragma once
#include "ide/settings/assembler_pages.h"
#include "ide/settings/qt/category_page.h"

namespace nwb::qt {

// The page of a category (AsmCategory).
CategoryPage* MakeAssemblerPage(AssemblerPages& pages, int category, const SettingsPageContext& context,
                                CategorySwitch onSwitch);

}  // namespace nwb::qt
