// The linker's thirteen category pages as widgets over their page states.
// Each page loads its controls from its state whenever it becomes active and
// writes them back when it is left, when its category is switched and when it
// is deleted; the category list asks the sheet to swap the page in its tab.
#pragma once
#include <functional>
#include <string>

#include "ide/settings/linker_page_rules.h"
#include "ide/settings/qt/settings_context.h"
#include "platform/ui/property_sheet.h"

class QComboBox;
class QVBoxLayout;

namespace nwb::qt {

// Puts the named category's page into the sheet (the tool's AddCategoryPage).
using CategorySwitch = std::function<void(const std::string& category)>;

class LinkerPageWidget : public platform::ui::PropertyPage {
public:
    LinkerPageWidget(LinkerPages& pages, int category, const SettingsPageContext& context, CategorySwitch onSwitch);
    void OnSetActive() override {
        loaded_ = true;
        Load();
    }
    bool OnKillActive() override;
    int Category() const { return category_; }

protected:
    virtual void Load() = 0;
    virtual void Save() = 0;
    // The page's own check before it is left; false keeps it.
    virtual bool Check() { return true; }
    QVBoxLayout* Body() const { return body_; }
    // Shows a failed check: its message, then its control selected and focused.
    void Fail(const LnkCheck& check);

    // A page that never showed its state has nothing to write back.
    bool loaded_ = false;
    LinkerPages& pages_;
    const int category_;
    const SettingsPageContext& context_;

private:
    void OnCategory(int index);

    CategorySwitch onSwitch_;
    QComboBox* combo_;
    QVBoxLayout* body_;
};

// The page of a category (0 to 12).
LinkerPageWidget* MakeLinkerPage(LinkerPages& pages, int category, const SettingsPageContext& context,
                                 CategorySwitch onSwitch);

}  // namespace nwb::qt
