/*
 * Runs the project settings dialog and finds the setting that an option item belongs to.
 * OnProjectSettings fixes the order: pages are added to the sheet, loaded from the project and the
 * tool drivers, shown, and stored only after OK. The tool pages belong to the drivers, so loading
 * and storing are mostly calls to them. The sheet is kept between runs until the project commands
 * report another generation.
 */
#include "ide/shell/settings_command.h"

#include "ide/debug/commands/debug_commands.h"
#include "ide/project/workspace_format.h"
#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "ide/settings/assembler_page_rules.h"
#include "ide/settings/compiler_pages.h"
#include "ide/settings/xtensa_pages.h"
#include "ide/shell/project_commands.h"

namespace nwb {

namespace {

// Catches the compiler's page as its driver adds it to a sheet.
class CompilerPageProbe final : public CompilerSettingsSheet {
public:
    // Only the address is kept, and SettingOfItem uses it after AddPropertyPages has returned, so
    // the page must outlive that call.
    void AddPage(CompilerPageBase& page) override { compiler = &page; }
    void AddPage(NrXTPropCompiler&) override { xtensa = true; }
    CompilerPageBase* compiler = nullptr;
    bool xtensa = false;
};

}  // namespace

// Assembler items need no driver. For the compiler key the driver adds its pages to a probe
// instead of a real sheet, which shows which rules apply. Another key, no compiler or no page
// caught gives nullopt.
std::optional<std::string> NrSettingsCommand::SettingOfItem(const std::string& key, const std::string& item) {
    if (key == wsf::kAsm) return AsmSettingOfItem(item);
    if (key != wsf::kC) return std::nullopt;
    NrCommonCompiler* compiler = frame_.GetToolDrivers().GetCompiler();
    if (!compiler) return std::nullopt;
    CompilerPageProbe probe;
    compiler->AddPropertyPages(probe);
    if (probe.xtensa) return XtSettingOfItem(item);
    return probe.compiler ? probe.compiler->SettingOfSwitch(item) : std::nullopt;
}

bool NrSettingsCommand::Query(unsigned id, CommandState& state) {
    if (id != res::ID_PROJECT_SETTINGS) return false;
    // Run does not test these conditions again; its caller relies on this answer.
    const bool enabled = frame_.IsProjectOpen() && !frame_.IsBuildRunning() &&
                         !frame_.IsWorkerRunning(Worker::Watch) && !frame_.IsConnected() &&
                         !frame_.IsDebugSession();
    state = CommandState{enabled, false};
    return true;
}

bool NrSettingsCommand::Run(unsigned id) {
    if (id != res::ID_PROJECT_SETTINGS) return false;
    OnProjectSettings();
    return true;
}

CSettingsSheet& NrSettingsCommand::Sheet() {
    const int generation = projectCommands_.GetSettingsSheetGeneration();
    // A sheet made at generation 3 is replaced once the count is 4. The old one is destroyed then,
    // so a reference from an earlier call must not be kept.
    if (!sheet_ || generation != generation_) {
        sheet_ = std::make_unique<CSettingsSheet>();
        generation_ = generation;
    }
    return *sheet_;
}

void NrSettingsCommand::OnProjectSettings() {
    if (!frame_.GetToolDrivers().GetLinker()) {
        frame_.GetUi().MessageBox(res::LoadString(res::IDS_NO_LINKER_SUPPORT), MsgIcon::Warning, MsgButtons::Ok);
        return;
    }
    CSettingsSheet& sheet = Sheet();
    // The sheet may come from an earlier run; without this its pages would be added a second time.
    sheet.RemoveAllPages();
    AddSettingsPages(sheet);
    SettingsToPages(sheet);
    if (!runner_) return;
    NrProject& project = frame_.GetProject();
    // Any result but kOk ends here, before the pages are stored.
    if (runner_->Run(sheet, project.GetWorkspacePath()) != SettingsSheetRunner::kOk) return;
    // Must come before the sheet's lists are read below: the compiler driver was given pointers to
    // them and may still write to them here.
    PagesToSettings(sheet);
    project.SetModified(1);
    const std::array<const OptionList*, 2> lists = sheet.OptionLists();
    project.SetFileSettings(sheet.FileSettings(), &lists);
}

void NrSettingsCommand::AddSettingsPages(CSettingsSheet& sheet) {
    ToolDrivers& tools = frame_.GetToolDrivers();
    NrProject& project = frame_.GetProject();
    const TARGETINFO& target = project.GetTarget();
    const bool library = project.GetProjectType() == kProjectLib;
    if (NrCommonCompiler* compiler = tools.GetCompiler(); compiler && !target.compilerLibrary.empty())
        compiler->AddPropertyPages(sheet);
    if (ToolSettingsPages* assembler = tools.AssemblerPages()) assembler->AddPropertyPages(sheet);
    // A library project gets the archiver's page in place of the linker's, and that only if the
    // target names an archiver library.
    if (ToolSettingsPages* linker = tools.LinkerPages(); linker && !library) linker->AddPropertyPages(sheet);
    if (ToolSettingsPages* archiver = tools.ArchiverPages(); archiver && library && !target.archiverLibrary.empty())
        archiver->AddPropertyPages(sheet);
    if (projectCommands_.GetDebuggerKind() != 0) sheet.AddPage(debugger_.Page());
}

// Every page is loaded, compiler driver or not: OK stores every page, and an
// unloaded one would store stale values.
void NrSettingsCommand::SettingsToPages(CSettingsSheet& sheet) {
    NrProject& project = frame_.GetProject();
    sheet.SetSourceFiles(project.GetFileSettings(), project.GetCOptionList(), project.GetSecondOptionList());
    NrCommonCompiler* compiler = frame_.GetToolDrivers().GetCompiler();
    sheet.SetCompiler(compiler);
    // The driver gets pointers into this sheet. They are set on every run, since Sheet may have
    // made a new one, and before the compiler loads its pages at the end.
    if (compiler) compiler->SetFileSettingsList(&sheet.FileSettings(), &sheet.CSwitchList());
    // The pad record's width follows the connection's address mode.
    PadSettings& pad = projectCommands_.PadRecord();
    ApplyAddressMode(pad, projectCommands_.GetConnectionSettings().addressMode);
    debugger_.pad.SetPadSettings(pad);
    debugger_.external.SetExternalMemory(static_cast<int>(project.GetRomEnd()), project.GetTarget().romless);
    debugger_.external.deviceRomSize = [this] { return static_cast<int>(frame_.DeviceRomSize()); };
    ToolDrivers& tools = frame_.GetToolDrivers();
    if (ToolSettingsPages* assembler = tools.AssemblerPages()) assembler->SettingsToPages(project.GetTarget());
    if (NrCommonLinker* linker = tools.GetLinker()) linker->SettingsToPages(project.GetTarget());
    // The target is read anew at each call, so the map follows the project's current chip. The
    // callback holds this object, which must live as long as the drivers can call it. The names
    // fetched are dropped on return.
    tools.SetLinkerAddressMap([this](TARGETINFO& map) {
        const TARGETINFO& target = frame_.GetProject().GetTarget();
        map.chipId = target.chipId;
        map.familyName = target.familyName;
        map.familyId = target.familyId;
        std::unique_ptr<ADDRSPACENAME> names;
        std::string family = target.familyName;
        return frame_.GetMcuDatabase().GetAddressSpaces(map, names, family);
    });
    if (ToolSettingsPages* archiver = tools.ArchiverPages()) archiver->SettingsToPages(project.GetTarget());
    if (compiler) compiler->SettingsToPages();
}

void NrSettingsCommand::PagesToSettings(CSettingsSheet&) {
    NrProject& project = frame_.GetProject();
    // Goes back into the same record that SettingsToPages loaded the page from.
    debugger_.pad.GetPadSettings(projectCommands_.PadRecord());
    ToolDrivers& tools = frame_.GetToolDrivers();
    if (ToolSettingsPages* assembler = tools.AssemblerPages()) assembler->PagesToSettings(project.GetTarget());
    if (ToolSettingsPages* linker = tools.LinkerPages()) linker->PagesToSettings(project.GetTarget());
    if (ToolSettingsPages* archiver = tools.ArchiverPages()) archiver->PagesToSettings(project.GetTarget());
    // The compiler takes no target: SettingsToPages has already handed it the sheet's lists.
    if (NrCommonCompiler* compiler = tools.GetCompiler()) compiler->PagesToSettings();
}

}  // namespace nwb
