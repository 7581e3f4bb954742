#include "ide/shell/project_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

#include "ide/build/toolchain_paths.h"
#include "ide/debug/debug_utils.h"
#include "ide/project/machine_profile.h"
#include "ide/project/text_lines.h"
#include "ide/project/workspace_probe.h"
#include "ide/project/write_leftovers.h"
#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "ide/settings/velk_memory_models.h"
#include "ide/shell/project_own_files.h"
#include "platform/outfile.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/scoped_flag.h"

namespace nwb {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWorkspaceSection = kWorkspaceProfileSection;
constexpr const char* kSaveWorkspaceKey = kSaveWorkspaceProfileKey;
constexpr const char* kAddText = "Add";
constexpr const char* kAllFilesName = "All Files(*.*)";
constexpr const char* kAllFilesPattern = "*.*";
constexpr const char* kFileNotFoundFormat = "File %s not found!";
// A template's destination that is there but no file: never offered for overwriting, never a source.
constexpr const char* kDestinationFolderFormat = "%s is a folder; the template was not copied";
constexpr const char* kNotRegularNotAdded = "These are not regular files; they were not added to the project:";
constexpr const char* kDestinationNotFileFormat = "%s is not a regular file; the template was not copied";
constexpr const char* kLinkerSettingsMark = "[LNK SETTINGS]";
constexpr const char* kLinkerOverlayMark = "[LNK OVERLAY SETTINGS]";
constexpr const char* kVelkFamily = "Velk";
// After a refused save while closing: "<project>" kCloseUnsavedText.
constexpr const char* kCloseUnsavedText =
    " was not saved. Close it anyway, losing its changes? Choose No to keep it open and mend what the save named.";
constexpr const char* kKernelLibsKey = "Libs";
constexpr const char* kIncludeFolder = "include";
// Bounds of the files read here: far above any real one, so that a device
// file or a runaway file named by the settings is refused, not read without end.
constexpr std::uint64_t kMaxDeviceSettingsBytes = 16u << 20;
constexpr std::uint64_t kMaxTemplateFileBytes = 256u << 20;

std::string ExtensionOf(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : LowerCase(name.substr(dot));
}

bool OneOf(const std::string& extension, std::initializer_list<const char*> list) {
    for (const char* e : list)
        if (extension == e) return true;
    return false;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The folder without its trailing '/', as the file-dialog states keep it.
std::string WithoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string JoinFolder(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Format1(const char* format, const std::string& value) {
    std::string text = format;
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// The template copy: written under a temporary name beside the destination
// and renamed over it, so an interrupted copy never leaves half a file. False
// with the cause in `reason` when it could not be made.
bool CopyAtomically(const std::string& from, const std::string& to, std::string& reason) {
    platform::RegularFileStream in(from, kMaxTemplateFileBytes);
    if (!in.is_open()) {
        reason = "cannot read " + from;
        return false;
    }
    platform::OutputFile out;
    if (out.open(to, true, platform::kOutputTempPattern, platform::OutputLinks::Replace) != platform::OutputError::None) {
        reason = out.failureText();
        return false;
    }
    char buffer[8192];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        const auto n = static_cast<size_t>(in.gcount());
        if (!out.write(std::string_view(buffer, n))) {
            reason = out.failureText();
            return false;
        }
    }
    if (in.bad()) {
        reason = "cannot read " + from;
        return false;
    }
    platform::OutputFile* files[] = {&out};
    if (platform::commitOutputs(files, 1) != platform::OutputError::None) {
        reason = out.failureText();
        return false;
    }
    return true;
}

}  // namespace

std::string ChooseSerialPort(const std::string& projectPort, const std::vector<std::string>& openable) {
    if (std::find(openable.begin(), openable.end(), projectPort) != openable.end()) return projectPort;
    return openable.empty() ? std::string() : openable.front();
}

NrProjectCommands::NrProjectCommands(ProjectCommandFrame& frame)
    : frame_(frame), listPorts_([] {
          std::vector<std::string> ports;
          EnumerateCommPorts(ports);
          return ports;
      }) {}

// ---- helpers ----

bool NrProjectCommands::IsOtpOnly() const { return frame_.GetProject().GetProjectType() == kProjectOtpOnly; }

bool NrProjectCommands::HasCompiler() const { return !frame_.GetProject().GetTarget().compilerLibrary.empty(); }

void NrProjectCommands::ResetDebugWindowState() {
    ClearWindowVisibility();
    watch_.clear();
}

void NrProjectCommands::ClearWindowVisibility() {
    for (auto& w : windows_) w.open = 0;
}

void NrProjectCommands::TakeWatchWindowLists() {
    if (auto symbols = debug_->WatchDialogSymbols()) watch_ = *symbols;
    if (auto tabs = debug_->CWatchTabs()) watchTabs_ = *tabs;
}

void NrProjectCommands::SetSerialSettings() {
    NrProject& project = frame_.GetProject();
    const int32_t id = frame_.GetMcuDatabase().GetPandexId(project.GetEmulatorName());
    if (id < kFirstSimulatorId) {
        simulator_ = false;
        connection_.baudRate = static_cast<uint32_t>(std::strtoul(project.GetBaudRate().c_str(), nullptr, 10));
        connection_.port = ChooseSerialPort(project.GetComPort(), listPorts_ ? listPorts_() : std::vector<std::string>{});
    } else {
        simulator_ = true;
    }
}

// The family's address mode and, where the project has a debug target, how it is reached (a
// simulator, or a serial port and rate).
void NrProjectCommands::TakeTargetConnection() {
    CHIPINFO& chip = frame_.GetChipInfo();
    chip.AddressMode = frame_.GetMcuDatabase().GetAddressMode(frame_.GetProject().GetFamilyName());
    if (debug_->HasDebugTarget()) {
        SetSerialSettings();
        connection_.addressMode = chip.AddressMode;
    }
}

void NrProjectCommands::ReadEmulatorValues(const std::string& emulator) {
    NrMcuDatabase& db = frame_.GetMcuDatabase();
    frame_.GetChipInfo().EmulatorName = emulator;
    icspOnly_ = db.IsIcspOnly(emulator);
    maxBreakpoints_ = db.GetMaxBreakpoints(emulator);
}

void NrProjectCommands::CreateDrivers(bool linkerBeforeAssembler) {
    ToolDrivers& tools = frame_.GetToolDrivers();
    const TARGETINFO& target = frame_.GetProject().GetTarget();
    tools.CreateCompiler(target);
    if (linkerBeforeAssembler) {
        tools.CreateLinker(target);
        tools.CreateAssembler(target);
    } else {
        tools.CreateAssembler(target);
        tools.CreateLinker(target);
    }
    tools.CreateArchiver(target);
    tools.CreateDebugger(target);
}

// ---- open ----

void NrProjectCommands::OnOpenProject() {
    FileDialogRequest request;
    request.title = res::LoadString(res::IDS_OPEN_PROJECT_TITLE);
    request.defaultExtension = res::LoadString(res::IDS_WORKSPACE_DEFAULT_EXTENSION);
    request.filters = {{res::LoadString(res::IDS_PROJECTS_FILTER), res::LoadString(res::IDS_WORKSPACE_FILTER)},
                       {"Nrmasm Projects(*.pmf)", "*.pmf"},
                       {kAllFilesName, kAllFilesPattern}};
    auto result = dialogs_->ShowFileDialog(request);
    if (!result || result->picked.size() < 2) return;
    OpenProject(JoinFolder(result->Folder(), result->picked[1]));
}

bool NrProjectCommands::OpenProject(const std::string& given) {
    // One spelling for every way in: the recent list, the window layout and the view record it.
    const std::string path = platform::normalPath(given);
    // Not from inside a command's wait for the target: the new project's debug target would
    // replace the one that command is using up the stack.
    if (debug_->IsWaitingOnTarget()) return false;
    NrProject& project = frame_.GetProject();
    NrMcuDatabase& db = frame_.GetMcuDatabase();
    CHIPINFO& chip = frame_.GetChipInfo();
    ResetOtpState();
    if (frame_.IsProjectOpen() && !CloseProject()) return false;

    // A workspace without start-up sections gets the defaults, never the last project's values.
    SetStartupValues(frame_.GetFrameServices(), StartupValues{});
    int answer;
    try {
        answer = project.ReadWorkspace(path, false);
    } catch (...) {
        answer = -1;
    }
    // The breakpoints went to the debug group as they were read; a workspace
    // left unopened (the move cancelled, or the file refused part way) must
    // not hand them to the next one.
    if (answer != 1) debug_->DeleteBreakpointFiles();
    if (answer == 1) {
        // The file as the project was read from it (a moved project's as the read wrote it), taken
        // before anything below lets events through: the check at focus may run in there.
        StampWorkspace();
        try {
            ++settingsSheets_;
            frame_.SetProjectOpen(true);
            if (addRecent_) addRecent_(path);
            ResetDebugWindowState();
            const std::string emulator = project.GetEmulatorName();
            const std::string family = project.GetFamilyName();
            db.GetChipInfo(chip, project.GetTarget().chipId, family);
            RefreshProjectView(path);
            project.UpdateDependencies(false);
            chip.PandexMenuId = db.GetPandexMenuId(emulator);
            db.GetDebugMenuItems(debugMenu_, chip);
            debug_->RestoreDebugWindows(debugMenu_);
            project.GetWatchList(watch_);
            project.GetWatchTabs(watchTabs_);
            debug_->LoadWindowLayout(path);
            debuggerKind_ = db.GetDebuggerKind(family, emulator);
            chip.EmulatorName = emulator;
            icspOnly_ = db.IsIcspOnly(emulator);
            onChipDebug_ = db.HasVexiSupport(emulator);
            maxBreakpoints_ = db.GetMaxBreakpoints(emulator);
            otp_ = project.GetOtpSettings();
            project.FreeApplications();
            db.GetApplications(chip.AppsTable, &project.Applications());
            TakeTargetConnection();
            project.GetDebugSettings(pad_.value, pad_.mode);
            const std::string folder = WithoutTrailingSlash(project.GetProjectFolder());
            if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
                // The current folder stays; relative paths are taken against the project anyway.
            }
            for (auto& state : fileDialogs_) state = {0, folder};
            SayWriteLeftovers();
        } catch (...) {
            answer = -1;
        }
    }
    if (answer == -1) {
        const std::string text =
            res::LoadString(res::IDS_PROJECT_PREFIX) + " " + path + " " + res::LoadString(res::IDS_COULD_NOT_BE_OPENED);
        frame_.GetUi().MessageBox(text, MsgIcon::None, MsgButtons::Ok);
        frame_.SetProjectOpen(false);
    }
    return frame_.IsProjectOpen();
}

void NrProjectCommands::SayWriteLeftovers() {
    const NrProject& project = frame_.GetProject();
    std::vector<std::string> sources;
    for (const auto& f : project.GetFileSettings()) sources.push_back(f.path);
    const std::string said = ClearWriteLeftovers(project.GetProjectFolder(), sources);
    if (!said.empty()) frame_.GetUi().MessageBox(said, MsgIcon::Warning, MsgButtons::Ok);
}

void NrProjectCommands::SayWriteLeftoversOf(const std::string& path) {
    const std::string said = ClearWriteLeftoversOf(path);
    if (!said.empty()) frame_.GetUi().MessageBox(said, MsgIcon::Warning, MsgButtons::Ok);
}

void NrProjectCommands::SayOrphanedCopies() {
    const std::string said = nwb::SayOrphanedCopies();
    if (!said.empty()) frame_.GetUi().MessageBox(said, MsgIcon::Warning, MsgButtons::Ok);
}

void NrProjectCommands::RefreshProjectView(const std::string& workspacePath) {
    if (!view_) return;
    const NrProject& project = frame_.GetProject();
    const bool web = frame_.HasWebSupport() != 0;
    view_->ShowProject(workspacePath, web);
    std::vector<std::string> list;
    list.reserve(project.GetFileSettings().size());
    for (const auto& f : project.GetFileSettings()) list.push_back(f.path);
    view_->SetSourceFiles(list);
    view_->SetDependencies(project.GetDependencies());
    if (web && !project.GetWebFiles().empty()) {
        list.clear();
        for (const auto& f : project.GetWebFiles()) list.push_back(f.path);
        view_->SetWebFiles(list);
    }
}

// ---- close ----

bool NrProjectCommands::AskCloseDocuments() {
    DocumentList& docs = frame_.Documents();
    if (docs.ActiveIndex() < 0) return true;
    switch (frame_.GetUi().MessageBox(res::LoadString(res::IDS_CLOSE_ALL_DOCUMENTS), MsgIcon::Warning,
                                       MsgButtons::YesNoCancel)) {
    case MsgAnswer::Cancel:
        return false;
    case MsgAnswer::Yes:
        // A refused save question leaves those documents open; closing goes on.
        frame_.CloseAllDocuments();
        return true;
    default:
        return true;
    }
}

bool NrProjectCommands::AskSaveProject() {
    NrProject& project = frame_.GetProject();
    if (!project.IsModified()) return true;
    const std::string text = res::LoadString(res::IDS_SAVE_CHANGES_PREFIX) + project.GetProjectName() +
                             res::LoadString(res::IDS_SAVE_CHANGES_SUFFIX);
    switch (frame_.GetUi().MessageBox(text, MsgIcon::Warning, MsgButtons::YesNoCancel)) {
    case MsgAnswer::Cancel:
        return false;
    case MsgAnswer::Yes:
        // Reload while closing keeps the other program's file: the project closes unwritten.
        if (const SaveEnd end = SaveProjectNoting(true); end != SaveEnd::NotWritten)
            return end == SaveEnd::Saved || end == SaveEnd::Reloaded;
        // The save's refusal has been said; closing goes on only when the user gives the changes up.
        if (frame_.GetUi().MessageBox(project.GetProjectName() + kCloseUnsavedText, MsgIcon::Warning,
                                      MsgButtons::YesNo) != MsgAnswer::Yes)
            return false;
        project.SetModified(0);
        return true;
    default:
        project.SetModified(0);
        return true;
    }
}

void NrProjectCommands::ResetProjectState() {
    // The build workers read the project: they have been told to stop and
    // must have ended before it is cleared.
    frame_.WaitForBuild();
    frame_.GetProject().Clear();
    frame_.SetProjectOpen(false);
    workspaceWritten_.reset();
    workspaceSeen_.reset();
    if (view_) view_->ShowNoProject();
    frame_.ClearBuildOutput();
    debug_->RemoveAllBreakpoints();
    if (frame_.IsConnected()) debug_->Disconnect();
}

void NrProjectCommands::ResetOtpState() {
    otp_ = OTPSETTINGS{};
    debug_->ResetOtpState();
}

bool NrProjectCommands::CloseProject() {
    if (!frame_.CanCloseWorkspace()) return false;
    debug_->SaveWindowLayout();
    if (!AskCloseDocuments()) return false;
    if (!AskSaveProject()) return false;
    ResetProjectState();
    ResetOtpState();
    debug_->DeleteBreakpointFiles();
    debug_->DestroyDebugWindows();
    return true;
}

bool NrProjectCommands::CloseProjectForExit() {
    // The exit path has asked about the build and the debug session already.
    debug_->SaveWindowLayout();
    if (!frame_.CloseAllDocuments()) return false;
    if (!AskSaveProject()) return false;
    ResetProjectState();
    ResetOtpState();
    return true;
}

// ---- save ----

void NrProjectCommands::WriteProject(bool askWatchWindows) {
    NrProject& project = frame_.GetProject();
    if (frame_.IsDebugSession()) debug_->SaveDebugWindowVisibility(windows_);
    if (frame_.Profile().GetInt(kWorkspaceSection, kSaveWorkspaceKey, 0) != 0) project.SetWindowStates(windows_);
    project.SetOtpSettings(otp_);
    project.SetDebugSettings(pad_.value, pad_.mode);
    if (askWatchWindows) TakeWatchWindowLists();
    project.SetWatchList(watch_);
    if (askWatchWindows) project.SetWatchTabs(watchTabs_);
}

bool NrProjectCommands::SaveProject() { return SaveProjectNoting(false) == SaveEnd::Saved; }

NrProjectCommands::SaveEnd NrProjectCommands::SaveProjectNoting(bool closing) {
    NrProject& project = frame_.GetProject();
    if (!project.ConfirmWritable()) return SaveEnd::Declined;
    const platform::ScopedFlag writing(writingWorkspace_);
    switch (CheckWorkspaceBeforeWrite(closing)) {
    case WriteOverChoice::Reloaded: return SaveEnd::Reloaded;
    case WriteOverChoice::Cancel: return SaveEnd::Declined;
    case WriteOverChoice::Write: break;
    }
    WriteProject(true);
    // A workspace that could not be written stays modified.
    if (!WriteWorkspaceOrSay()) return SaveEnd::NotWritten;
    project.SetModified(0);
    return SaveEnd::Saved;
}

bool NrProjectCommands::WriteWorkspaceOrSay() {
    NrProject& project = frame_.GetProject();
    if (project.WriteWorkspace()) {
        StampWorkspace();
        return true;
    }
    frame_.GetUi().MessageBox(project.WriteFailureText(), MsgIcon::Error, MsgButtons::Ok);
    return false;
}

void NrProjectCommands::StampWorkspace() {
    workspaceWritten_ = StampDocumentFile(frame_.GetProject().GetWorkspacePath());
    workspaceSeen_ = workspaceWritten_;
}

NrProjectCommands::WriteOverChoice NrProjectCommands::CheckWorkspaceBeforeWrite(bool closing) {
    NrProject& project = frame_.GetProject();
    const std::string path = project.GetWorkspacePath();
    // Only the file the question was about may be written over: one written
    // again while the box was open is asked about again.
    for (std::optional<DocumentStamp> accepted = workspaceWritten_;;) {
        const std::optional<DocumentStamp> now = StampDocumentFile(path);
        if (!now || now == accepted) return WriteOverChoice::Write;
        // Heard of here, the change is not asked about again by the check at focus.
        workspaceSeen_ = now;
        const char* reload = closing               ? kProjectReloadWhileClosing
                             : project.IsModified() ? kProjectReloadDropsUnsaved
                                                    : kProjectReloadDropsNothing;
        switch (frame_.GetUi().MessageBox(path + kProjectChangedBeforeSave + reload, MsgIcon::Warning,
                                          MsgButtons::ReloadWriteOverCancel)) {
        case MsgAnswer::WriteOver:
            accepted = now;
            break;
        case MsgAnswer::Reload:
            if (closing) {
                project.SetModified(0);
                return WriteOverChoice::Reloaded;
            }
            switch (ReloadProject()) {
            case ReloadEnd::Reloaded: return WriteOverChoice::Reloaded;
            case ReloadEnd::NotReloaded: return WriteOverChoice::Cancel;
            // Their file could not be read (said): the project stands as it was, and so does the question.
            case ReloadEnd::Unreadable: break;
            }
            break;
        default:
            return WriteOverChoice::Cancel;
        }
    }
}

NrProjectCommands::ReloadEnd NrProjectCommands::ReloadProject() {
    // As a close would, without the questions about the documents and the
    // project's changes: the user chose to drop them.
    if (debug_->IsWaitingOnTarget()) return ReloadEnd::NotReloaded;
    const std::string path = frame_.GetProject().GetWorkspacePath();
    // Their file is read first: the project is let go only for one that opens.
    const ShellFrameServices& services = frame_.GetFrameServices();
    if (const std::optional<std::string> why =
            WorkspaceUnreadableReason(path, frame_.GetMcuDatabase(), services.GetProjectFormatVersion(),
                                      services.GetLastCompatibleVersion())) {
        frame_.GetUi().MessageBox(path + kProjectReloadFailed + *why + kProjectReloadFailedTail, MsgIcon::Warning,
                                  MsgButtons::Ok);
        return ReloadEnd::Unreadable;
    }
    if (!frame_.CanCloseWorkspace()) return ReloadEnd::NotReloaded;
    debug_->SaveWindowLayout();
    ResetProjectState();
    ResetOtpState();
    debug_->DeleteBreakpointFiles();
    debug_->DestroyDebugWindows();
    return OpenProject(path) ? ReloadEnd::Reloaded : ReloadEnd::NotReloaded;
}

void NrProjectCommands::CheckWorkspaceOnDisk() {
    if (!frame_.IsProjectOpen() || writingWorkspace_) return;
    NrProject& project = frame_.GetProject();
    const std::string path = project.GetWorkspacePath();
    // A file that cannot be examined counts as unchanged; one that comes back is a change.
    const std::optional<DocumentStamp> now = StampDocumentFile(path);
    const bool changed = now && now != workspaceSeen_;
    workspaceSeen_ = now;
    if (!changed) return;
    const std::string text =
        path + kProjectChangedOutside + (project.IsModified() ? kProjectReloadLosesUnsaved : "");
    if (frame_.GetUi().MessageBox(text, MsgIcon::Question, MsgButtons::YesNo) == MsgAnswer::Yes) ReloadProject();
}

std::optional<std::string> NrProjectCommands::OwnFileRole(const std::string& path) {
    if (!frame_.IsProjectOpen()) return std::nullopt;
    return nwb::OwnFileRole(ProjectOwnFiles(frame_.GetProject()), path);
}

void NrProjectCommands::OnSaveAll() {
    frame_.SaveModifiedDocuments();
    // Without a project only the documents are saved.
    if (!frame_.IsProjectOpen()) return;
    NrProject& project = frame_.GetProject();
    if (!project.ConfirmWritable()) return;
    const platform::ScopedFlag writing(writingWorkspace_);
    if (CheckWorkspaceBeforeWrite(false) != WriteOverChoice::Write) return;
    WriteProject(false);
    if (WriteWorkspaceOrSay()) project.SetModified(0);
}

// ---- files ----

std::vector<FileFilter> NrProjectCommands::SourceFilters(bool withLibraries) const {
    std::vector<FileFilter> filters;
    if (IsOtpOnly()) {
        filters = {{"HEX Files(*.hex)", "*.hex"}, {"IHX Files(*.ihx)", "*.ihx"}, {"BIN Files(*.bin)", "*.bin"},
                   {"LD Files(*.ld)", "*.ld"}};
        if (withLibraries) {
            filters.push_back({"Binary Files(*.obj)", "*.obj"});
            filters.push_back({"Binary Files Files(*.o)", "*.o"});
        }
    } else {
        const bool compiler = HasCompiler();
        if (compiler) filters.push_back({"Source Files(*.asm, *.s, *.c)", "*.asm;*.s;*.c"});
        filters.push_back({"Assembly Files(*.asm, *.s)", "*.asm;*.s"});
        if (compiler) filters.push_back({"C Files(*.c)", "*.c"});
        if (withLibraries) filters.push_back({"Lib Files(*.lib)", "*.lib"});
        for (int g = 0; g < kFileTypeGroupCount; ++g)
            for (const auto& entry : frame_.GetFileTypeGroups().Group(g)) filters.push_back({entry.name, entry.patterns});
    }
    filters.push_back({kAllFilesName, kAllFilesPattern});
    return filters;
}

bool NrProjectCommands::AddFileToProject(const std::string& path, bool refresh) {
    NrProject& project = frame_.GetProject();
    std::string p = path;
    if (project.AddFile(p) != 1) return false;
    project.SetModified(1);
    if (refresh) RefreshProjectView(project.GetWorkspacePath());
    return true;
}

// What both add dialogs ask: the title, the folder and filter last used, the
// source filters and an "Add" button.
FileDialogRequest NrProjectCommands::AddDialogRequest(unsigned titleId, const FILE_DLG_STATUS& state,
                                                      bool withLibraries) const {
    FileDialogRequest request;
    request.title = res::LoadString(titleId);
    request.folder = state.folder;
    request.filterIndex = state.filterIndex;
    request.filters = SourceFilters(withLibraries);
    request.defaultExtension = IsOtpOnly() ? "hex" : "asm";
    request.okText = kAddText;
    return request;
}

void NrProjectCommands::OnAddFiles() {
    FILE_DLG_STATUS& state = fileDialogs_[kFileDlgAddFiles];
    FileDialogRequest request = AddDialogRequest(res::IDS_ADD_FILES_TITLE, state, true);
    request.multiSelect = true;
    request.addAll = true;
    auto result = dialogs_->ShowFileDialog(request);
    if (!result || result->picked.empty()) return;
    const std::string folder = result->Folder();
    // "&Add All" also picks sub-folders; only regular files join the project, and any other
    // entry picked is said.
    std::string skipped;
    std::vector<std::string> files;
    for (size_t i = 1; i < result->picked.size(); ++i) {
        std::string path = JoinFolder(folder, result->picked[i]);
        if (IsRegularFile(path))
            files.push_back(std::move(path));
        else if (!fs::is_directory(path))
            skipped += "\n" + path;
    }
    // One batch: the project scans the new sources once, whatever it holds already.
    NrProject& project = frame_.GetProject();
    const std::vector<int> added = project.AddFiles(files);
    if (std::find(added.begin(), added.end(), 1) != added.end()) project.SetModified(1);
    RefreshProjectView(project.GetWorkspacePath());
    if (!skipped.empty()) frame_.GetUi().MessageBox(kNotRegularNotAdded + skipped, MsgIcon::Warning, MsgButtons::Ok);
    state = {result->filterIndex, folder};
}

void NrProjectCommands::OnAddNewFile() {
    FILE_DLG_STATUS& state = fileDialogs_[kFileDlgAddNew];
    FileDialogRequest request = AddDialogRequest(res::IDS_ADD_NEW_FILE_TITLE, state, false);
    request.mustExist = false;
    auto result = dialogs_->ShowFileDialog(request);
    if (!result || result->picked.size() < 2) return;
    std::string path = JoinFolder(result->Folder(), result->picked[1]);
    if (!fs::exists(path)) {
        std::ofstream create(path, std::ios::binary);
    }
    // A file that could not be created is neither opened nor added.
    if (!IsRegularFile(path)) {
        frame_.GetUi().MessageBox(res::LoadString(res::IDS_FAILED_READING_FILE), MsgIcon::None, MsgButtons::Ok);
        return;
    }
    std::string opened = path;
    frame_.OpenSourceFile(opened);
    AddFileToProject(path, true);
    state = {result->filterIndex, WithoutTrailingSlash(FolderOf(path))};
}

void NrProjectCommands::OnEditDelete() {
    if (!view_) return;
    NrProject& project = frame_.GetProject();
    std::vector<std::string> selected;
    view_->GetSelectedFiles(selected);
    selected.erase(std::remove(selected.begin(), selected.end(), std::string()), selected.end());
    if (project.RemoveFiles(selected) > 0) project.SetModified(1);
    RefreshProjectView(project.GetWorkspacePath());
}

void NrProjectCommands::OnUpdateAllDependencies() {
    frame_.ClearBuildOutput();
    frame_.OutputBuild(res::LoadString(res::IDS_UPDATING_DEPENDENCIES));
    frame_.SaveModifiedDocuments();
    NrProject& project = frame_.GetProject();
    RefreshProjectView(project.GetWorkspacePath());
    project.UpdateDependencies(false);
    frame_.OutputBuild(res::LoadString(res::IDS_DONE));
}

void NrProjectCommands::OnOpenFile() {
    FILE_DLG_STATUS& state = fileDialogs_[kFileDlgOpen];
    FileDialogRequest request;
    request.title = res::LoadString(res::IDS_OPEN_FILE_TITLE);
    request.folder = state.folder;
    request.filterIndex = state.filterIndex;
    request.defaultExtension = "asm";
    request.filters = {{"Source Files(*.asm, *.s, *.c)", "*.asm;*.s;*.c"},
                       {"Assembly Files(*.asm,*.s)", "*.asm;*.s"},
                       {"C Files(*.c)", "*.c"},
                       {"Include Files(*.inc,*.h)", "*.inc;*.h"},
                       {"Web Files(*.htm, *.html)", "*.htm;*.html"},
                       {"Listing Files(*.lst,*.sym)", "*.lst;*.sym"},
                       {"Map Files(*.map)", "*.map"},
                       {"Intel Files(*.hex,*.ihx)", "*.hex;*.ihx"},
                       {kAllFilesName, kAllFilesPattern}};
    auto result = dialogs_->ShowFileDialog(request);
    if (!result || result->picked.size() < 2) return;
    const std::string folder = WithoutTrailingSlash(result->Folder());
    state = {result->filterIndex, folder};
    const std::string path = JoinFolder(folder, result->picked[1]);
    if (!frame_.Documents().Open(path))
        frame_.GetUi().MessageBox(res::LoadString(res::IDS_FAILED_READING_FILE), MsgIcon::None, MsgButtons::Ok);
}

// ---- update rules and dispatch ----

bool NrProjectCommands::CanAddFiles() const {
    if (!frame_.IsProjectOpen()) return false;
    if (IsOtpOnly()) return frame_.GetProject().GetFileSettings().empty();
    return !frame_.IsBuildRunning();
}

bool NrProjectCommands::CanAddNewFile() const {
    if (!frame_.IsProjectOpen() || IsOtpOnly()) return false;
    return !frame_.IsBuildRunning();
}

bool NrProjectCommands::CanSaveAll() const {
    return frame_.IsProjectOpen() || frame_.Documents().ActiveIndex() >= 0;
}

std::optional<bool> NrProjectCommands::CanRemove(bool deleteKey) const {
    const FocusOwner focus = frame_.GetFocusOwner();
    if (focus == FocusOwner::None) return deleteKey ? std::optional<bool>(false) : std::nullopt;
    if (focus != FocusOwner::FileView || !frame_.IsProjectOpen() || !view_) return false;
    std::vector<std::string> selected;
    view_->GetSelectedFiles(selected);
    return !selected.empty();
}

bool NrProjectCommands::Query(unsigned id, CommandState& state) {
    const bool open = frame_.IsProjectOpen();
    const bool idle = open && !frame_.IsBuildRunning();
    switch (id) {
    case res::ID_FILE_OPEN_PROJECT:
    case res::ID_FILE_NEW_PROJECT:
    case res::ID_FILE_OPEN:
        state = {true, false};
        return true;
    case res::ID_FILE_CLOSE_PROJECT:
    case res::ID_FILE_SAVE_PROJECT:
        state = {open, false};
        return true;
    case res::ID_FILE_SAVE_ALL:
        state = {CanSaveAll(), false};
        return true;
    case res::ID_PROJECT_ADD_FILES:
        state = {CanAddFiles(), false};
        return true;
    case res::ID_PROJECT_ADD_NEW:
        state = {CanAddNewFile(), false};
        return true;
    case res::ID_PROJECT_TARGET:
        state = {idle, false};
        return true;
    case res::ID_BUILD_UPDATE_DEPENDENCIES:
        state = {idle && !IsOtpOnly(), false};
        return true;
    case res::ID_PROJECT_REMOVE:
    case res::ID_EDIT_DELETE: {
        auto can = CanRemove(id == res::ID_EDIT_DELETE);
        if (can) lastRemoveState_ = *can;
        state = {lastRemoveState_, false};
        return true;
    }
    default:
        return false;
    }
}

bool NrProjectCommands::Run(unsigned id) {
    switch (id) {
    case res::ID_FILE_OPEN_PROJECT: OnOpenProject(); return true;
    case res::ID_FILE_CLOSE_PROJECT: CloseProject(); return true;
    case res::ID_FILE_SAVE_PROJECT: OnSaveProject(); return true;
    case res::ID_FILE_SAVE_ALL: OnSaveAll(); return true;
    case res::ID_PROJECT_ADD_FILES: OnAddFiles(); return true;
    case res::ID_PROJECT_ADD_NEW: OnAddNewFile(); return true;
    case res::ID_PROJECT_REMOVE:
    case res::ID_EDIT_DELETE: OnEditDelete(); return true;
    case res::ID_BUILD_UPDATE_DEPENDENCIES: OnUpdateAllDependencies(); return true;
    case res::ID_FILE_OPEN: OnOpenFile(); return true;
    case res::ID_FILE_NEW_PROJECT: OnNewProject(); return true;
    case res::ID_PROJECT_TARGET: OnProjectTarget(); return true;
    default: return false;
    }
}

// ---- device settings ----

bool NrProjectCommands::IsKivoInstalled() {
    KivoGenData data;
    // A chip without kernel data has no kernel installed for it.
    try {
        if (!frame_.GetMcuDatabase().GetKivoGenData(data, frame_.GetProject().GetTarget().chipId)) return false;
    } catch (const DbError&) {
        return false;
    }
    return machine_ && machine_->HasKey(data.RegistryPath + kKernelLibsKey);
}

bool NrProjectCommands::LoadDefaultLinkerSettings(bool overlay, bool keepLibraries,
                                                  const std::optional<std::string>& option) {
    NrCommonLinker* linker = frame_.GetToolDrivers().GetLinker();
    if (!linker) return false;
    NrProject& project = frame_.GetProject();
    const std::string libraries = linker->GetOptionText();
    // Velk's default linking relies on the assembler's long forms of relative jumps.
    if (EqualNoCase(project.GetFamilyName(), kVelkFamily)) {
        if (NrCommonAssembler* assembler = frame_.GetToolDrivers().GetAssembler()) assembler->SetPageTransformJumps(1);
    }
    const std::string path = GetDeviceIniPath(project.GetTarget(), option, frame_.GetFrameServices().installDir,
                                              frame_.GetProgramFolder());
    platform::RegularFileStream in(path, kMaxDeviceSettingsBytes);
    if (path.empty() || !in.is_open()) {
        // Without any copy the message names the one beside the program.
        const std::string shown = path.empty() ? JoinFolder(frame_.GetProgramFolder(),
                                                            fs::path(project.GetTarget().iniFile).filename().string())
                                               : path;
        frame_.GetUi().MessageBox(Format1(kFileNotFoundFormat, shown), MsgIcon::Warning, MsgButtons::Ok);
        return false;
    }
    const char* mark = overlay ? kLinkerOverlayMark : kLinkerSettingsMark;
    // Lines of the settings file are bounded as the workspace's are: a longer
    // one, or a read error, ends the reading.
    std::string line;
    while (text::ReadLineWithin(in, line, text::kMaxSettingsLine) == text::LineRead::Line) {
        if (line.find(mark) != std::string::npos && !project.ReadLinkerSettings(in, true)) break;
    }
    if (!keepLibraries) linker->SetOptionText(libraries);
    linker->AddProcessorDefaults(frame_.GetChipInfo().RFileLength, project.GetTarget());
    linker->SettingsToPages(project.GetTarget());
    return true;
}

void NrProjectCommands::RunProjectWizard() {
    if (!projectDialogs_) return;
    NrProject& project = frame_.GetProject();
    UiServices& ui = frame_.GetUi();
    std::optional<std::string> option;
    if (EqualNoCase(project.GetFamilyName(), kVelkFamily)) {
        MemoryModelState model;
        if (projectDialogs_->SelectMemoryModel(model) == DialogResult::Cancel) return;
        option = model.Option();
        // The answer is the project's model: its page, every compile and the debugger read it
        // from the C options.
        SetVelkModel(*project.GetCOptionList(), *option);
    }
    ProjectWizardState wizard;
    wizard.settingsFile = GetDeviceIniPath(project.GetTarget(), option, frame_.GetFrameServices().installDir,
                                           frame_.GetProgramFolder());
    if (wizard.settingsFile.empty()) return;
    // The templates come with the installed tool chain; without one, those
    // beside the program stand in, as the settings file and the compiler do.
    const std::string& installDir = frame_.GetFrameServices().installDir;
    wizard.templateFolder = installDir.empty() ? frame_.GetProgramFolder() : installDir;
    if (projectDialogs_->ProjectWizard(wizard) == DialogResult::Cancel) return;

    std::string libraries;
    const std::string folder = project.GetProjectFolder();
    for (const auto& file : wizard.files) {
        if (!IsRegularFile(file.path)) {
            ui.MessageBox(file.path + "\n" + res::LoadString(res::IDS_FILE_DOES_NOT_EXIST), MsgIcon::Warning,
                          MsgButtons::Ok);
            continue;
        }
        const std::string extension = ExtensionOf(file.path);
        if (OneOf(extension, {".lib", ".o", ".obj"}) && file.kind != TFILELIST::kUser) {
            if (!libraries.empty()) libraries += ", ";
            libraries += file.path;
            continue;
        }
        const std::string destination = JoinFolder(folder, fs::path(file.path).filename().string());
        std::error_code ec;
        // A template that is the destination itself is left alone: copying it onto itself would truncate it.
        const bool same = fs::equivalent(file.path, destination, ec);
        if (!same) {
            bool copy = true;
            const fs::file_status there = fs::status(destination, ec);
            if (fs::exists(there) && !fs::is_regular_file(there)) {
                ui.MessageBox(Format1(fs::is_directory(there) ? kDestinationFolderFormat : kDestinationNotFileFormat,
                                      destination),
                              MsgIcon::Warning, MsgButtons::Ok);
                continue;
            }
            if (fs::exists(there)) {
                std::string question = res::LoadString(res::IDS_FILE_EXISTS_OVERWRITE);
                question.replace(question.find("%1"), 2, destination);
                copy = ui.MessageBox(question, MsgIcon::Question, MsgButtons::YesNo) == MsgAnswer::Yes;
                if (copy) fs::permissions(destination, fs::perms::owner_write, fs::perm_options::add, ec);
            }
            // A template that cannot be copied is said with its cause and left out of the project.
            if (std::string reason; copy && !CopyAtomically(file.path, destination, reason)) {
                ui.MessageBox(destination + "\n" + reason, MsgIcon::Warning, MsgButtons::Ok);
                continue;
            }
        }
        if (OneOf(extension, {".s", ".asm", ".c", ".cpp", ".cxx", ".lib", ".o", ".obj"}))
            AddFileToProject(destination, true);
    }
    if (wizard.setLinkerSettings) LoadDefaultLinkerSettings(false, true, option);
    if (!libraries.empty()) {
        if (NrCommonLinker* linker = frame_.GetToolDrivers().GetLinker()) linker->SetOptionText(libraries);
    }
    const std::string& install = frame_.GetFrameServices().installDir;
    NrCommonCompiler* compiler = frame_.GetToolDrivers().GetCompiler();
    if (wizard.addIncludePath && !install.empty() && compiler && compiler->GetIncludeDirs()) {
        LoadCompilerRecord(*compiler);
        std::string folders = *compiler->GetIncludeDirs();
        if (!folders.empty()) folders += ", ";
        compiler->SetIncludeDirs(folders + JoinFolder(install, kIncludeFolder));
        StoreCompilerSwitches(*compiler);
    }
}

void NrProjectCommands::LoadCompilerRecord(NrCommonCompiler& compiler) {
    // The driver's record follows the project's switches only while the
    // settings sheet shows them; a change starts from what the project holds.
    compiler.SetDefaults();
    compiler.ParseSwitchList(*frame_.GetProject().GetCOptionList());
}

void NrProjectCommands::StoreCompilerSwitches(NrCommonCompiler& compiler) {
    // The project's switch list is what is saved and compiled with; a change
    // to the driver's record alone would be lost.
    compiler.BuildSwitchList(frame_.GetProject().GetCOptionList());
}

// ---- new project and target ----

void NrProjectCommands::ApplyTargetDialog(const NewProjectState& state, bool markModified) {
    NrProject& project = frame_.GetProject();
    CHIPINFO& chip = frame_.GetChipInfo();
    ReadEmulatorValues(state.emulatorName);
    onChipDebug_ = state.onChipDebug;
    // The dialog's start-up values, typed or loaded, are the ones in force from
    // now on; only here do they reach the frame, so the dialog's Cancel keeps the
    // old ones. A chip without initial settings has the defaults, as its project
    // has once reopened: another chip's values never stay behind.
    ShellFrameServices& services = frame_.GetFrameServices();
    const StartupValues values = chip.InitialSetting != 0 ? state.startup : StartupValues{};
    if (markModified && !(GetStartupValues(services) == values)) project.SetModified(1);
    SetStartupValues(services, values);
}

bool NrProjectCommands::CreateProjectFile(const std::string& pathIn) {
    NrProject& project = frame_.GetProject();
    const std::string path = pathIn.empty() ? res::LoadString(res::IDS_NONAME) : pathIn;
    project.SetProjectFile(path);
    if (!project.WriteSettings()) {
        // A file that could not be written says why; a declined or failed folder was said already.
        std::string text = res::LoadString(res::IDS_PROJECT_NOT_OPENED);
        if (!project.WriteFailureText().empty()) text += "\n" + project.WriteFailureText();
        frame_.GetUi().MessageBox(text, MsgIcon::None, MsgButtons::Ok);
        return false;
    }
    // The settings writer may have completed the name ("noname", ".nws").
    const std::string written = project.GetWorkspacePath();
    const int read = project.ReadWorkspace(written, true);
    frame_.SetProjectOpen(true);
    if (read == 1) {
        if (NrCommonCompiler* compiler = frame_.GetToolDrivers().GetCompiler()) {
            compiler->SetDebugDefaults();
            StoreCompilerSwitches(*compiler);
        }
        if (NrCommonAssembler* assembler = frame_.GetToolDrivers().GetAssembler()) assembler->SetDebugDefaults();
    }
    StampWorkspace();
    RefreshProjectView(written);
    return true;
}

void NrProjectCommands::OnNewProject() {
    if (!projectDialogs_ || debug_->IsWaitingOnTarget()) return;
    NrProject& project = frame_.GetProject();
    NrMcuDatabase& db = frame_.GetMcuDatabase();
    CHIPINFO& chip = frame_.GetChipInfo();
    NewProjectState state;
    std::error_code ec;
    state.workspacePath = JoinFolder(fs::current_path(ec).string(),
                                     res::LoadString(res::IDS_NONAME) + res::LoadString(res::IDS_WORKSPACE_EXTENSION));
    if (projectDialogs_->NewProject(project, state) == DialogResult::Cancel) return;
    if (frame_.IsProjectOpen() && !CloseProject()) return;

    // Steps that take the dialog's choices; run again when the dialog is shown again.
    auto takeChoices = [&] {
        pad_ = PadSettings{};
        project.SetDefaults();
        frame_.GetFrameServices().SetBreakpointCount(0);
        ++settingsSheets_;
        project.SetProjectFile(state.workspacePath);
        project.SetProjectType(state.projectType);
        project.SetTarget(state.chipName, state.familyName, state.emulatorName);
        db.GetChipInfo(chip, state.chipName, project.GetFamilyName());
        ApplyTargetDialog(state, false);
        CreateDrivers(true);
    };
    takeChoices();

    int wizard = kWizardBack;
    while (wizard == kWizardBack) {
        if (!db.HasKivoSupport(state.emulatorName) || !state.usesKernel) break;
        // The kernel's libraries are looked for before its wizard would run.
        if (IsKivoInstalled()) {
            wizard = configureKernel_ ? configureKernel_(1) : kKernelMissing;
            continue;
        }
        if (frame_.IsProjectOpen() && !CloseProject()) return;
        project.SetTarget(state.chipName, state.familyName, state.emulatorName);
        if (projectDialogs_->NewProject(project, state) == DialogResult::Cancel) return;
        takeChoices();
    }
    std::string kernelLibraries;
    if (wizard == kWizardFinish) {
        if (NrCommonLinker* linker = frame_.GetToolDrivers().GetLinker()) kernelLibraries = linker->GetOptionText();
        project.SetUsesKivo(1);
    }

    if (!CreateProjectFile(state.workspacePath)) return;
    if (addRecent_) addRecent_(project.GetWorkspacePath());
    if (debug_->HasDebugTarget()) SetSerialSettings();

    ResetDebugWindowState();
    project.GetWindowStates(windows_);
    watch_.clear();
    project.GetWatchList(watch_);
    project.GetWatchTabs(watchTabs_);
    debuggerKind_ = db.GetDebuggerKind(project.GetFamilyName(), project.GetEmulatorName());
    db.GetChipInfo(chip, project.GetTarget().chipId, project.GetFamilyName());
    chip.EmulatorName = project.GetEmulatorName();
    chip.PandexMenuId = db.GetPandexMenuId(project.GetEmulatorName());
    db.GetDebugMenuItems(debugMenu_, chip);
    debug_->RestoreDebugWindows(debugMenu_);
    project.FreeApplications();
    db.GetApplications(chip.AppsTable, &project.Applications());

    if (HasCompiler() && project.GetProjectType() != kProjectOtpOnly && (state.includeStartupFiles || project.UsesKivo()))
        RunProjectWizard();
    if (wizard == kWizardFinish) {
        if (NrCommonLinker* linker = frame_.GetToolDrivers().GetLinker()) {
            std::string text = linker->GetOptionText();
            if (!text.empty()) text += ", ";
            linker->SetOptionText(text + kernelLibraries);
        }
        if (NrCommonCompiler* compiler = frame_.GetToolDrivers().GetCompiler()) {
            LoadCompilerRecord(*compiler);
            compiler->SetPresetOptions();
            StoreCompilerSwitches(*compiler);
        }
    }
    // The file holds only the settings so far: written whole now, the new
    // project is what its workspace says, and closing it asks about nothing.
    // A workspace that cannot be written leaves the project marked as changed.
    WriteProject(false);
    const bool written = project.WriteWorkspace();
    if (written) StampWorkspace();
    project.SetModified(written ? 0 : 1);
}

void NrProjectCommands::OnProjectTarget() {
    if (!projectDialogs_ || !frame_.IsProjectOpen()) return;
    NrProject& project = frame_.GetProject();
    NrMcuDatabase& db = frame_.GetMcuDatabase();
    CHIPINFO& chip = frame_.GetChipInfo();
    NewProjectState state;
    state.targetMode = true;
    state.projectType = project.GetProjectType();
    state.workspacePath = project.GetWorkspacePath();
    state.usesKernel = project.UsesKivo() != 0;
    if (projectDialogs_->NewProject(project, state) == DialogResult::Cancel) return;

    const int32_t oldId = db.GetPandexId(project.GetEmulatorName());
    const int32_t newId = db.GetPandexId(state.emulatorName);
    const bool sameChip = EqualNoCase(state.chipName, project.GetTarget().chipId);
    const bool sameEmulator = EqualNoCase(state.emulatorName, project.GetEmulatorName());
    if (sameChip && (sameEmulator || oldId >= kFirstSimulatorId || newId >= kFirstSimulatorId)) {
        // Only the emulator changes: drivers, debug windows and debug target stay.
        simulator_ = newId >= kFirstSimulatorId;
        if (!sameEmulator) project.SetModified(1);
        project.SetEmulatorName(state.emulatorName);
    } else {
        // The watch lists are the project's, not the windows': what the windows hold now goes over
        // to the windows of the new target.
        TakeWatchWindowLists();
        project.SetTarget(state.chipName, state.familyName, state.emulatorName);
        debuggerKind_ = db.GetDebuggerKind(project.GetFamilyName(), state.emulatorName);
        ClearWindowVisibility();
        db.GetChipInfo(chip, project.GetTarget().chipId, project.GetFamilyName());
        RefreshProjectView(project.GetWorkspacePath());
        chip.PandexMenuId = db.GetPandexMenuId(state.emulatorName);
        db.GetDebugMenuItems(debugMenu_, chip);
        debug_->DestroyDebugWindows();
        debug_->RestoreDebugWindows(debugMenu_);
        debug_->HandWatchLists();
        CreateDrivers(false);
        if (NrCommonCompiler* compiler = frame_.GetToolDrivers().GetCompiler())
            compiler->SetProjectSwitchList(project.GetCOptionList());
        project.SetModified(1);
        project.FreeApplications();
        db.GetApplications(chip.AppsTable, &project.Applications());
        // The new chip's debug target was made with its drivers: reached as a reopened project's.
        TakeTargetConnection();
    }
    ApplyTargetDialog(state, true);
    // The debug commands follow the new chip or emulator (its debugger, a simulator or not), or
    // Connect and Start Debug would keep the old target's state until the project is reopened.
    debug_->TargetChanged();
    if (state.projectType != project.GetProjectType()) {
        project.SetProjectType(state.projectType);
        project.SetModified(1);
    }
}

}  // namespace nwb
