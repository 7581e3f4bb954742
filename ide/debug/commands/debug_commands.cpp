// The group's construction, what its owner sets, the debug target it makes,
// the frame state of an opened project, and the host interfaces it offers the
// debug target and the transfer commands.
#include "ide/debug/commands/debug_commands.h"
#include "ide/debug/commands/link_lost.h"

#include "ide/debug/connection/debug_comm_adapter.h"
#include "ide/debug/connection/sim_comm.h"
#include "ide/debug/connection/xtensa_comm.h"
#include "ide/debug/debug_utils.h"
#include "ide/debug/xtensa_debugger.h"
#include "ide/project/build_service.h"
#include "ide/project/error.h"
#include "ide/project/mcu_database.h"
#include "ide/project/ui_services.h"
#include "ide/project/project.h"

namespace nwb {

// Most functions here pass a call on to the session, a window face, the database, the project or
// the build service. The project, database and build service are plain pointers the owner may not
// have set, so they are tested first and the answer without them is false, empty or default. A new
// debug target's connection replaces the last one, and the target itself comes back later through
// SetDebugger. OnProjectOpened fills the state that the commands' rules read, so project and
// database must be set before it.
NrDebugCommands::NrDebugCommands(UiServices& ui, DebugFaces faces, FrameDispatcher& dispatcher)
    : ui_(ui), faces_(faces), dispatcher_(dispatcher) {}

// Members go in reverse order of declaration: breakpoints_ and lastStopText_, declared after
// session_, would be gone before session_'s own destructor ran.
NrDebugCommands::~NrDebugCommands() {
    // The watch thread reports to this group: it ends before anything of the group goes.
    session_.Shutdown();
}

void NrDebugCommands::SetProgramFolder(const std::string& folder) {
    // Read each time a connection is made, so the folder has to be set before that.
    programFolder_ = folder;
    disassembly_.SetProgramFolder(folder);
}

void NrDebugCommands::SetConnection(targetconn::NrCommonComm* comm) { session_.SetConnection(comm); }

std::unique_ptr<nwb::NrPandexComm> NrDebugCommands::MakeTargetConnection() {
    // The old target went first (its adapter names the old connection).
    ReleaseTargetConnection();
    // Not owned here: null until SetDebugger hands over the new target, so DisassembleXtensa
    // answers 0 meanwhile.
    debugger_ = nullptr;
    // The caller owns only the adapter; the connection under it stays the session's and ends at
    // the next release.
    return std::make_unique<targetconn::DebugCommAdapter>(session_.OwnSimulatorConnection(programFolder_));
}

std::unique_ptr<nwb::NrXtensaComm> NrDebugCommands::MakeXtensaConnection() {
    ReleaseTargetConnection();
    debugger_ = nullptr;
    return std::make_unique<targetconn::XtensaCommAdapter>(session_.OwnXtensaConnection(programFolder_));
}

void NrDebugCommands::ReleaseTargetConnection() { session_.ReleaseOwnedConnection(); }

void NrDebugCommands::OnProjectOpened() {
    // Cleared before the early returns, so nothing of the last project survives them.
    projectState_ = {};
    if (!project_) return;
    projectState_.projectOpen = true;
    if (!database_) return;
    const std::string& emulator = project_->GetEmulatorName();
    try {
        // When a query throws, the fields already read stay, the later ones keep their defaults,
        // and the project still counts as open.
        OpenedProjectQueries(emulator);
    } catch (const NrErrorHandling& e) {
        ShowCommandError(ui_, e);
    }
}

void NrDebugCommands::OpenedProjectQueries(const std::string& emulator) {
    projectState_.familyDebugger = database_->GetDebuggerKind(project_->GetFamilyName(), emulator) != 0;
    projectState_.icspOnly = database_->IsIcspOnly(emulator);
    projectState_.vexi = database_->HasVexiSupport(emulator);
    projectState_.maxBreakpoints = database_->GetMaxBreakpoints(emulator);
    // With the limit of 200 the header names, id 199 is an emulator and 200 a simulator.
    projectState_.simulator = database_->GetPandexId(emulator) >= kFirstSimulatorId;
    chip_.EmulatorName = emulator;
    // A local record: chip_ takes only the emulator's name here, and a chip not found leaves
    // menuNumber 0.
    CHIPINFO info;
    if (database_->GetChipInfo(info, project_->GetTarget().chipId, project_->GetFamilyName()))
        projectState_.menuNumber = info.ChipMenuId;
}

void NrDebugCommands::OnProjectClosed() {
    // project_ itself stays set, but Project() answers null from here on because projectOpen is
    // false.
    projectState_ = {};
    breakpoints_.DeleteBreakpointFiles();
}

// The type comes from the settings, so a connection that is set but not open still answers its
// own.
int NrDebugCommands::GetEmulatorType() { return GetComm() ? GetComm()->Config().GetEmulatorType() : emu::kVelk; }

int NrDebugCommands::DisassembleXtensa(XT_DISASM* rows, uint32_t address, const uint16_t* units, uint32_t count) {
    if (!session_.IsConnected() || !FamilyRowOf(GetEmulatorType()).listingFromTarget) return 0;
    return debugger_ ? debugger_->GetDisassembly(rows, address, units, count) : 0;
}

targetconn::RegisterSetLink* NrDebugCommands::RegisterLink() const {
    targetconn::NrCommonComm* comm = GetComm();
    return comm ? comm->RegisterSets() : nullptr;
}

bool NrDebugCommands::IsOtpOnly() const { return project_ && project_->GetProjectType() == kProjectOtpOnly; }
bool NrDebugCommands::IsApplication() const { return project_ && project_->GetProjectType() == kProjectApp; }

void NrDebugCommands::OutputDebug(const std::string& text) { faces_.panes->AppendDebug(text); }
void NrDebugCommands::OutputOtp(const std::string& text) { faces_.panes->AppendOtp(text); }
void NrDebugCommands::ReloadMemoryWindows() { faces_.memory->ReloadMemoryWindows(); }
void NrDebugCommands::RefreshMemoryWindows() { faces_.memory->RefreshMemoryWindows(); }
void NrDebugCommands::RefreshDebugWindows() { faces_.windows->RefreshDebugWindows(); }
void NrDebugCommands::SetDebugWindowsOffline(bool offline) { faces_.windows->SetDebugWindowsOffline(offline); }
void NrDebugCommands::FillFunctionTree() { faces_.functions->FillFunctionTree(); }

bool NrDebugCommands::GetCoffMagicNumbers(std::vector<uint16_t>& ids) {
    return database_ && database_->GetCoffMagicNumbers(ids);
}

bool NrDebugCommands::GetLibHelperImmediateBytes(const std::string& family, const std::string& function,
                                                 int32_t& bytes) {
    return database_ && database_->GetLibHelperImmediateBytes(family, function, bytes);
}

bool NrDebugCommands::LinkerOverlaySupport() { return build_ && build_->LinkerOverlaySupport(); }

std::vector<std::pair<std::string, std::string>> NrDebugCommands::LinkerSymbolDefinitions() {
    return build_ ? build_->LinkerSymbolDefinitions() : std::vector<std::pair<std::string, std::string>>{};
}

bool NrDebugCommands::HasCompilerSwitch(const std::string& text) {
    // The qualifier is needed: inside the class the plain name finds this one-argument member and
    // hides the free function.
    return project_ && nwb::HasCompilerSwitch(*project_->GetCOptionList(), text);
}

}  // namespace nwb
