// "Settings Options": the project settings sheet's window over its plain
// model. The tabs are built from the model's pages by kind; a category
// switch posts the rebuild (message 1077), which runs from the event loop:
// the page widgets are deleted (each writes itself back) and new ones are
// built over the surviving page states. The "Settings for:" pane with the
// source tree stands left of the tabs while the compiler's page is tab 0.
#pragma once
#include <string>

#include "ide/settings/settings_sheet.h"
#include "ide/settings/qt/settings_context.h"
#include "platform/ui/property_sheet.h"

class QTreeWidget;

namespace nwb::qt {

class SettingsSheetWindow : public platform::ui::PropertySheet {
public:
    static constexpr int kPaneWidth = 240;

    SettingsSheetWindow(CSettingsSheet& sheet, const std::string& workspacePath, SettingsPageContext context,
                        QWidget* parent = nullptr);
    ~SettingsSheetWindow() override;
    QTreeWidget* Tree() const { return tree_; }
    QWidget* Pane() const { return pane_; }
    // Message 1077.
    void RebuildTabs();

private:
    platform::ui::PropertyPage* MakePage(const SheetPage& page);
    void AddPages();

    CSettingsSheet& sheet_;
    SettingsPageContext context_;
    QWidget* pane_;
    QTreeWidget* tree_;
    bool rebuilding_ = false;
};

}  // namespace nwb::qt
