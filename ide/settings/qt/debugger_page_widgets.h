// The debugger's "Pad Memory" and "External Memory" pages as widgets over
// their page states.
#pragma once
#include "ide/settings/debugger_pages.h"
#include "ide/settings/qt/category_page.h"

namespace nwb::qt {

CategoryPage* MakeDebuggerPage(DebuggerPages& pages, int category, const SettingsPageContext& context,
                               CategorySwitch onSwitch);

}  // namespace nwb::qt
