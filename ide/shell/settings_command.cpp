#include "ide/shell/settings_command.h"

#include "ide/build/archiver_driver.h"
#include "ide/build/assembler_driver.h"
#include "ide/build/linker_driver.h"
#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "ide/debug/commands/debug_commands.h"
#include "ide/shell/project_commands.h"

namespace nwb {

namespace {

// The frame's drivers of the maker's tool chain (null for other drivers).
NrAssembler* Assembler(CMainFrame& frame) { return dynamic_cast<NrAssembler*>(frame.GetToolDrivers().GetAssembler()); }
NrLinker* Linker(CMainFrame& frame) { return dynamic_cast<NrLinker*>(frame.GetToolDrivers().GetLinker()); }
// The linker of any tool family.
BuildLinker* AnyLinker(CMainFrame& frame) { return dynamic_cast<BuildLinker*>(frame.GetToolDrivers().GetLinker()); }
NrNorvaneArchiver* Archiver(CMainFrame& frame) {
    return dynamic_cast<NrNorvaneArchiver*>(frame.GetToolDrivers().GetArchiver());
}

}  // namespace

bool NrSettingsCommand::Query(unsigned id, CommandState& state) {
    if (id != res::ID_PROJECT_SETTINGS) return false;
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
    const int generation = frame_.ProjectCommands().GetSettingsSheetGeneration();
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
    sheet.RemoveAllPages();
    AddSettingsPages(sheet);
    SettingsToPages(sheet);
    if (!runner_) return;
    NrProject& project = frame_.GetProject();
    if (runner_->Run(sheet, project.GetWorkspacePath()) != SettingsSheetRunner::kOk) return;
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
    if (NrAssembler* assembler = Assembler(frame_)) assembler->AddPropertyPages(sheet);
    if (BuildLinker* linker = AnyLinker(frame_); linker && !library) linker->AddPropertyPages(sheet);
    if (NrNorvaneArchiver* archiver = Archiver(frame_); archiver && library && !target.archiverLibrary.empty())
        archiver->AddPropertyPages(sheet);
    if (frame_.ProjectCommands().GetDebuggerKind() != 0) sheet.AddPage(debugger_.Page());
}

// Every page is loaded, compiler driver or not: OK stores every page, and an
// unloaded one would store stale values.
void NrSettingsCommand::SettingsToPages(CSettingsSheet& sheet) {
    NrProject& project = frame_.GetProject();
    sheet.SetSourceFiles(project.GetFileSettings(), project.GetCOptionList(), project.GetSecondOptionList());
    NrCommonCompiler* compiler = frame_.GetToolDrivers().GetCompiler();
    sheet.SetCompiler(compiler);
    if (compiler) compiler->SetFileSettingsList(&sheet.FileSettings(), &sheet.CSwitchList());
    // The pad record's width follows the connection's address mode.
    PadSettings& pad = frame_.ProjectCommands().PadRecord();
    ApplyAddressMode(pad, frame_.ProjectCommands().GetConnectionSettings().addressMode);
    debugger_.pad.SetPadSettings(pad);
    debugger_.external.SetExternalMemory(static_cast<int>(project.GetRomEnd()), project.GetTarget().romless);
    debugger_.external.deviceRomSize = [this] { return static_cast<int>(frame_.DebugCommands().GetDeviceRomSize()); };
    if (NrAssembler* assembler = Assembler(frame_)) assembler->SettingsToPages();
    if (NrCommonLinker* linker = frame_.GetToolDrivers().GetLinker()) linker->SettingsToPages(project.GetTarget());
    if (NrLinker* linker = Linker(frame_)) {
        linker->Pages().memory.defaults = [this](std::vector<LnkMemoryPage::Row>& rows) {
            const TARGETINFO& target = frame_.GetProject().GetTarget();
            TARGETINFO map;
            map.chipId = target.chipId;
            map.familyName = target.familyName;
            map.familyId = target.familyId;
            std::unique_ptr<ADDRSPACENAME> names;
            std::string family = target.familyName;
            if (!frame_.GetMcuDatabase().GetAddressSpaces(map, names, family)) return false;
            rows.clear();
            for (const ADDRRANGE* r = map.addressRanges.get(); r; r = r->next.get())
                rows.push_back({r->name, r->start, r->length});
            return true;
        };
    }
    if (NrNorvaneArchiver* archiver = Archiver(frame_)) archiver->SettingsToPages();
    if (compiler) compiler->SettingsToPages();
}

void NrSettingsCommand::PagesToSettings(CSettingsSheet&) {
    NrProject& project = frame_.GetProject();
    debugger_.pad.GetPadSettings(frame_.ProjectCommands().PadRecord());
    if (NrAssembler* assembler = Assembler(frame_)) assembler->PagesToSettings();
    if (BuildLinker* linker = AnyLinker(frame_)) linker->PagesToSettings(project.GetTarget());
    if (NrNorvaneArchiver* archiver = Archiver(frame_)) archiver->PagesToSettings();
    if (NrCommonCompiler* compiler = frame_.GetToolDrivers().GetCompiler()) compiler->PagesToSettings();
}

}  // namespace nwb
