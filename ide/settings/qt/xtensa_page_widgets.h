// The Xtensa compiler and linker pages as widgets over their page states:
// one widget per category, built on the category the state stands on;
// choosing another category moves the state and rebuilds the sheet's tabs.
#pragma once
#include <functional>

#include "ide/settings/qt/category_page.h"
#include "ide/settings/xtensa_pages.h"

namespace nwb::qt {

// Message 1077: the sheet rebuilds its tabs from the event loop.
using RebuildTabs = std::function<void()>;

CategoryPage* MakeXtensaCompilerPage(NrXTPropCompiler& page, const SettingsPageContext& context, RebuildTabs rebuild);
CategoryPage* MakeXtensaLinkerPage(NrXTPropLinker& page, const SettingsPageContext& context, RebuildTabs rebuild);

}  // namespace nwb::qt
