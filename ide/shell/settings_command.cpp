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
    const bool enabled = m_frame.IsProjectOpen() && !m_frame.IsBuildRunning() &&
                         !m_frame.IsWorkerRunning(Worker::Watch) && !m_frame.IsConnected() &&
                         !m_frame.IsDebugSession();
    state = CommandState{enabled, false};
    return true;
}

bool NrSettingsCommand::Run(unsigned id) {
    if (id != res::ID_PROJECT_SETTINGS) return false;
    OnProjectSettings();
    return true;
}

CSettingsSheet& NrSettingsCommand::Sheet() {
    const int generation = m_frame.ProjectCommands().GetSettingsSheetGeneration();
    if (!m_sheet || generation != m_generation) {
        m_sheet = std::make_unique<CSettingsSheet>();
        m_generation = generation;
    }
    return *m_sheet;
}

void NrSettingsCommand::OnProjectSettings() {
    if (!m_frame.GetToolDrivers().GetLinker()) {
        m_frame.GetUi().MessageBox(res::LoadString(res::IDS_NO_LINKER_SUPPORT), MsgIcon::Warning, MsgButtons::Ok);
        return;
    }
    CSettingsSheet& sheet = Sheet();
    sheet.RemoveAllPages();
    AddSettingsPages(sheet);
    SettingsToPages(sheet);
    if (!m_runner) return;
    NrProject& project = m_frame.GetProject();
    if (m_runner->Run(sheet, project.GetWorkspacePath()) != SettingsSheetRunner::kOk) return;
    PagesToSettings(sheet);
    project.SetModified(1);
    const std::array<const OptionList*, 2> lists = sheet.OptionLists();
    project.SetFileSettings(sheet.FileSettings(), &lists);
}

void NrSettingsCommand::AddSettingsPages(CSettingsSheet& sheet) {
    ToolDrivers& tools = m_frame.GetToolDrivers();
    NrProject& project = m_frame.GetProject();
    const TARGETINFO& target = project.GetTarget();
    const bool library = project.GetProjectType() == kProjectLib;
    if (NrCommonCompiler* compiler = tools.GetCompiler(); compiler && !target.compilerLibrary.empty())
        compiler->AddPropertyPages(sheet);
    if (NrAssembler* assembler = Assembler(m_frame)) assembler->AddPropertyPages(sheet);
    if (BuildLinker* linker = AnyLinker(m_frame); linker && !library) linker->AddPropertyPages(sheet);
    if (NrNorvaneArchiver* archiver = Archiver(m_frame); archiver && library && !target.archiverLibrary.empty())
        archiver->AddPropertyPages(sheet);
    if (m_frame.ProjectCommands().GetDebuggerKind() != 0) sheet.AddPage(m_debugger.Page());
}

// Every page is loaded, compiler driver or not: OK stores every page, and an
// unloaded one would store stale values.
void NrSettingsCommand::SettingsToPages(CSettingsSheet& sheet) {
    NrProject& project = m_frame.GetProject();
    sheet.SetSourceFiles(project.GetFileSettings(), project.GetCOptionList(), project.GetSecondOptionList());
    NrCommonCompiler* compiler = m_frame.GetToolDrivers().GetCompiler();
    sheet.SetCompiler(compiler);
    if (compiler) compiler->SetFileSettingsList(&sheet.FileSettings(), &sheet.CSwitchList());
    // The pad record's width follows the connection's address mode.
    PadSettings& pad = m_frame.ProjectCommands().PadRecord();
    ApplyAddressMode(pad, m_frame.ProjectCommands().GetConnectionSettings().addressMode);
    m_debugger.pad.SetPadSettings(pad);
    m_debugger.external.SetExternalMemory(static_cast<int>(project.GetRomEnd()), project.GetTarget().romless);
    m_debugger.external.deviceRomSize = [this] { return static_cast<int>(m_frame.DebugCommands().GetDeviceRomSize()); };
    if (NrAssembler* assembler = Assembler(m_frame)) assembler->SettingsToPages();
    if (NrCommonLinker* linker = m_frame.GetToolDrivers().GetLinker()) linker->SettingsToPages(project.GetTarget());
    if (NrLinker* linker = Linker(m_frame)) {
        linker->Pages().memory.defaults = [this](std::vector<LnkMemoryPage::Row>& rows) {
            const TARGETINFO& target = m_frame.GetProject().GetTarget();
            TARGETINFO map;
            map.chipId = target.chipId;
            map.familyName = target.familyName;
            map.familyId = target.familyId;
            std::unique_ptr<ADDRSPACENAME> names;
            std::string family = target.familyName;
            if (!m_frame.GetMcuDatabase().GetAddressSpaces(map, names, family)) return false;
            rows.clear();
            for (const ADDRRANGE* r = map.addressRanges.get(); r; r = r->next.get())
                rows.push_back({r->name, r->start, r->length});
            return true;
        };
    }
    if (NrNorvaneArchiver* archiver = Archiver(m_frame)) archiver->SettingsToPages();
    if (compiler) compiler->SettingsToPages();
}

void NrSettingsCommand::PagesToSettings(CSettingsSheet&) {
    NrProject& project = m_frame.GetProject();
    m_debugger.pad.GetPadSettings(m_frame.ProjectCommands().PadRecord());
    if (NrAssembler* assembler = Assembler(m_frame)) assembler->PagesToSettings();
    if (BuildLinker* linker = AnyLinker(m_frame)) linker->PagesToSettings(project.GetTarget());
    if (NrNorvaneArchiver* archiver = Archiver(m_frame)) archiver->PagesToSettings();
    if (NrCommonCompiler* compiler = m_frame.GetToolDrivers().GetCompiler()) compiler->PagesToSettings();
}

}  // namespace nwb
