// The frame's Find In Files, Options and Customize dialogs, shown over the main window.
#pragma once
#include "ide/project/ui_services.h"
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

class QtToolsDialogs : public ToolsDialogs {
public:
    QtToolsDialogs(UiServices& ui, platform::ProfileStore& profile, ShellDialogs& dialogs,
                   platform::ui::CommandBinder& binder, QWidget* owner)
        : ui_(ui), profile_(profile), dialogs_(dialogs), binder_(binder), owner_(owner) {}
    bool RunFindInFiles(NrFindInFileDlgState& dialog) override;
    bool RunOptions(NrFileTypeGroups& groups) override;
    void RunCustomize() override;

private:
    UiServices& ui_;
    platform::ProfileStore& profile_;
    ShellDialogs& dialogs_;
    platform::ui::CommandBinder& binder_;
    QWidget* owner_;
};

}  // namespace nwb::qt
