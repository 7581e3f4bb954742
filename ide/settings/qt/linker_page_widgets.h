// The linker's thirteen category pages as widgets over their page states.
// Each page loads its controls from its state whenever it becomes active and
// writes them back when it is left, when its category is switched and when it
// is deleted; the category list asks the sheet to swap the page in its tab.
#pragma once
#include "ide/settings/linker_page_rules.h"
#include "ide/settings/qt/category_page.h"

namespace nwb::qt {

class LinkerPageWidget : public CategoryPage {
public:
    LinkerPageWidget(LinkerPages& pages, int category, const SettingsPageContext& context, CategorySwitch onSwitch);

protected:
    LinkerPages& pages_;
};

// The page of a category (0 to 12).
LinkerPageWidget* MakeLinkerPage(LinkerPages& pages, int category, const SettingsPageContext& context,
                                 CategorySwitch onSwitch);

}  // namespace nwb::qt
