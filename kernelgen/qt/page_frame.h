// What the three pages share: the template's id as the page's object name,
// the wizard template's title and introduction above the controls, the
// range-checked count fields, and the sheet's message boxes.
#pragma once
#include <QString>
#include <cstdint>
#include <string>

#include "platform/ui/message_box.h"
#include "platform/ui/property_sheet.h"

class QSpinBox;
class QVBoxLayout;
class QWidget;

namespace kernelgen::qt {

struct PageTemplate {
    int wizardId;
    int sheetId;
    const char* wizardTitle;
    const char* sheetTitle;
    const char* intro;
};

// Sets the page's name, accessible name and (wizard) header; the layout
// the page fills below it.
QVBoxLayout* SetUpPage(platform::ui::PropertyPage* page, const PageTemplate& t, bool wizard);
QString PageTitle(const PageTemplate& t, bool wizard);

// A count or tick field: one spin box named by the edit's id, its label's
// text (without the mnemonic mark) as its accessible name.
QSpinBox* MakeCountField(QWidget* parent, int editId, const char* label, int low, int high);
// Shows a value, widening the range when a file held one outside it, so
// that saving names the fault instead of the field changing it unseen.
void ShowCount(QSpinBox* spin, int64_t value);
// Saving: a value outside [low, high] shows the range message and takes
// the focus; false then.
bool SaveCount(QWidget* page, QSpinBox* spin, uint32_t low, uint32_t high);
bool CountInRange(const QSpinBox* spin, uint32_t low, uint32_t high);

// A box of the program's.
platform::ui::BoxAnswer Box(QWidget* parent, const std::string& text, platform::ui::BoxIcon icon,
                            platform::ui::BoxButtons buttons = platform::ui::BoxButtons::Ok);
QString Plain(const char* label);  // the text without '&'

}  // namespace kernelgen::qt
