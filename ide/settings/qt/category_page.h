// A tool page with a category list at its top (the linker's and the
// assembler's): it loads its controls from its state whenever it becomes
// active and writes them back when it is left, when its category is switched
// and when it is deleted; choosing another category asks the sheet to swap
// the page in its tab.
#pragma once
#include <QCheckBox>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "ide/settings/linker_page_rules.h"
#include "ide/settings/qt/settings_context.h"
#include "platform/ui/property_sheet.h"

class QComboBox;
class QLabel;
class QVBoxLayout;

namespace nwb::qt {

// Puts the named category's page into the sheet (the tool's AddCategoryPage).
using CategorySwitch = std::function<void(const std::string& category)>;

class CategoryPage : public platform::ui::PropertyPage {
public:
    CategoryPage(const std::vector<const char*>& names, int comboId, int category, const QString& tool,
                 const SettingsPageContext& context, CategorySwitch onSwitch);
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
    virtual bool Check() = 0;
    QVBoxLayout* Body() const { return body_; }
    // Shows a failed check: its message, then its control selected and focused.
    void Fail(const LnkCheck& check);

    // A page that never showed its state has nothing to write back.
    bool loaded_ = false;
    // Choosing another category runs the page's check first (texts that cannot be stored
    // would be lost by the swap).
    bool checkBeforeSwitch_ = false;
    const int category_;
    const SettingsPageContext& context_;

private:
    void OnCategory(int index);

    std::vector<const char*> names_;
    CategorySwitch onSwitch_;
    QComboBox* combo_;
    QVBoxLayout* body_;
};

// Helpers of the pages: controls named by their ids, labels that name their fields.
QString ControlId(int id);
template <class W>
W* Named(int id, W* w) {
    w->setObjectName(ControlId(id));
    return w;
}
QLabel* LabelFor(const QString& text, QWidget* field);
QCheckBox* CheckBox(int id, const char* text);

// A three-state box whose next state the page decides (not auto-tristate).
class PageTristate : public QCheckBox {
public:
    PageTristate(int id, const char* text);
    std::function<Qt::CheckState(Qt::CheckState)> next;

protected:
    void nextCheckState() override;
};
int StateOf(Qt::CheckState s);
Qt::CheckState CheckOf(int v);

}  // namespace nwb::qt
