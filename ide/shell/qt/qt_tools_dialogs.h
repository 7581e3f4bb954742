// The frame's Find In Files, Options and Customize dialogs, shown over the main window.
#pragma once
#include "ide/project/ui_services.h"
#include "ide/shell/settings_write_failures.h"
#include "ide/shell/tools_dialogs.h"
#include "platform/profile_store.h"

class QWidget;

namespace platform::ui {
class CommandBinder;
}

namespace nwb {
class ShellDialogs;
}

namespace nwb::qt {

// Owns none of what it is given: the references and the owner pointer are stored as they come and
// used afresh by each call, so those objects must outlive this one.
class QtToolsDialogs : public ToolsDialogs {
public:
    QtToolsDialogs(UiServices& ui, platform::ProfileStore& profile, SettingsWriteFailures& settingsFailures,
                   ShellDialogs& dialogs, platform::ui::CommandBinder& binder, QWidget* owner)
        : ui_(ui),
          profile_(profile),
          settingsFailures_(settingsFailures),
          dialogs_(dialogs),
          binder_(binder),
          owner_(owner) {}
    bool RunFindInFiles(NrFindInFileDlgState& dialog) override;
    // The groups go both ways: they fill the sheet first and are overwritten only when it ends
    // with kResultOk, which is also when true is returned.
    bool RunOptions(NrFileTypeGroups& groups) override;
    void RunCustomize() override;

private:
    UiServices& ui_;
    platform::ProfileStore& profile_;
    SettingsWriteFailures& settingsFailures_;
    ShellDialogs& dialogs_;
    platform::ui::CommandBinder& binder_;
    QWidget* owner_;
};

}  // namespace nwb::qt
