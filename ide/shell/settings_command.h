// Project > Settings...: fills the open project's settings sheet with one
// page per tool, has every driver load its pages, runs the sheet and after
// OK has every driver take its pages back. The sheet is made anew for each
// project opened or created, so its remembered tab lasts while the project
// stays open. User-interface thread only.
#pragma once
#include <memory>
#include <optional>

#include "ide/settings/debugger_pages.h"
#include "ide/settings/settings_sheet.h"
#include "ide/res/command_group.h"
#include "ide/shell/settings_command_frame.h"

namespace nwb {

class NrProjectCommands;

// Shows the sheet modally: 1 OK, 2 Cancel. The Qt sheet implements it; tests script it.
class SettingsSheetRunner {
public:
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;
    virtual ~SettingsSheetRunner() = default;
    virtual int Run(CSettingsSheet& sheet, const std::string& workspacePath) = 0;
};

class NrSettingsCommand final : public CommandGroup {
public:
    NrSettingsCommand(SettingsCommandFrame& frame, NrProjectCommands& projectCommands)
        : frame_(frame), projectCommands_(projectCommands) {}
    void SetRunner(SettingsSheetRunner* runner) { runner_ = runner; }

    bool Query(unsigned id, CommandState& state) override;
    bool Run(unsigned id) override;

    void OnProjectSettings();
    // The open project's sheet (a new one after every open and New Project).
    CSettingsSheet& Sheet();
    // The debugger's two pages, which the frame owns.
    DebuggerPages& Debugger() { return debugger_; }
    // The setting an option item of the workspace's key `key` comes from, as this
    // sheet shows it ("Compiler > Preprocessor > Preprocessor definitions"); none
    // when no page edits it. The project's save names what it cannot write by it.
    std::optional<std::string> SettingOfItem(const std::string& key, const std::string& item);

private:
    void AddSettingsPages(CSettingsSheet& sheet);
    void SettingsToPages(CSettingsSheet& sheet);
    void PagesToSettings(CSettingsSheet& sheet);

    SettingsCommandFrame& frame_;
    NrProjectCommands& projectCommands_;
    SettingsSheetRunner* runner_ = nullptr;
    std::unique_ptr<CSettingsSheet> sheet_;
    DebuggerPages debugger_;
    int generation_ = -1;
};

}  // namespace nwb
