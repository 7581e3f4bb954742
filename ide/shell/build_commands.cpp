#include "ide/shell/build_commands.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "ide/build/build_paths.h"
#include "ide/project/text_lines.h"
#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "ide/shell/split_path.h"

namespace nwb {
namespace {

// How far the lowest thread priority raises a build thread's nice value.
constexpr int kLowestNiceStep = 4;
constexpr auto kUiTaskPoll = std::chrono::milliseconds(20);

constexpr const char* kDeletingOutputs = "Deleting output files for project\n";
constexpr const char* kOutputExtensions[] = {".hex", ".ihx", ".ld", ".sym", ".map"};
constexpr const char* kObjectOutputs[] = {".o", ".lst"};

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Read-only for this user: no write bit at all, or no write access (a
// privileged user could remove a file whose bits say it is read-only).
bool isReadOnly(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
    return ::access(path.c_str(), W_OK) != 0 && errno == EACCES;
}

std::string extensionAfterDot(const std::string& path) {
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(dot + 1);
}

}  // namespace

void ApplyThreadPriority(int priority) {
    if (priority != kPriorityLowest) return;
    const id_t self = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, self);
    if (errno == 0) ::setpriority(PRIO_PROCESS, self, nice + kLowestNiceStep);
}

FrameBuild::FrameBuild(BuildFrame& frame)
    : frame_(frame),
      uiThread_(std::this_thread::get_id()),
      context_{frame.GetProgramFolder(), *this, frame.GetUi(), frame.StopBuildFlag()},
      tools_(context_),
      workers_(tools_, context_, step_, *this) {}

FrameBuild::~FrameBuild() = default;

void FrameBuild::SetProject(NrProject* project, FrameServices* services) {
    project_ = project;
    services_ = services;
}

void FrameBuild::SetIcspDownload(std::function<bool()> icspOnly, std::function<void()> download) {
    icspOnly_ = std::move(icspOnly);
    download_ = std::move(download);
}

// ---- output and host ----

void FrameBuild::OutputBuild(const std::string& text) { frame_.OutputBuild(text); }
void FrameBuild::OutputToolText(const std::string& text) { frame_.OutputToolText(text); }

int FrameBuild::HasWebSupport() const { return services_ ? services_->HasWebSupport() : frame_.HasWebSupport(); }

void FrameBuild::RunOnUiThread(const std::function<void()>& task) {
    if (std::this_thread::get_id() == uiThread_) return task();
    // The task runs on the UI thread unless the build was stopped before it
    // began: a closing frame may no longer pump, and the worker must end.
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        enum { Waiting, Running, Finished, Abandoned } state = Waiting;
    };
    auto shared = std::make_shared<Shared>();
    frame_.GetDispatcher().Post([shared, &task] {
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->state == Shared::Abandoned) return;
            shared->state = Shared::Running;
        }
        task();
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->state = Shared::Finished;
        shared->done.notify_all();
    });
    std::unique_lock<std::mutex> lock(shared->mutex);
    while (shared->state != Shared::Finished) {
        if (shared->state == Shared::Waiting && context_.stopBuild.load() != 0) {
            shared->state = Shared::Abandoned;
            return;
        }
        shared->done.wait_for(lock, kUiTaskPoll);
    }
}

void FrameBuild::CheckDocumentsOnDisk() {
    if (documentCheck_) frame_.GetDispatcher().Post(documentCheck_);
}

void FrameBuild::RefreshProjectView(const std::string& workspacePath) {
    if (refreshView_) refreshView_(workspacePath);
}

void FrameBuild::Box(unsigned id) const { frame_.GetUi().MessageBox(res::LoadString(id), MsgIcon::None, MsgButtons::Ok); }

bool FrameBuild::IsOtpOnly() const { return project_ && project_->GetProjectType() == kProjectOtpOnly; }

bool FrameBuild::IsBuildIdle() const { return project_ && !frame_.IsBuildRunning(); }

// ---- threads ----

void FrameBuild::StartCompileProjectThread(bool rebuildAll, int priority) {
    frame_.StartWorker(Worker::CompileProject, [this, rebuildAll, priority] {
        ApplyThreadPriority(priority);
        workers_.CompileProject(rebuildAll);
    });
    // A build the debugger's Go starts runs at normal priority and the user
    // waits for it: Stop Build is offered at once, not at the next idle moment.
    if (priority == kPriorityNormal)
        if (FrameWindow* window = frame_.Window()) window->UpdateToolbar(res::IDW_BUILD_BAR);
}

void FrameBuild::StartLinkThread(int priority) {
    frame_.StartWorker(Worker::Link, [this, priority] {
        ApplyThreadPriority(priority);
        workers_.LinkProject();
    });
}

void FrameBuild::StartLibraryThread(int priority) {
    frame_.StartWorker(Worker::Library, [this, priority] {
        ApplyThreadPriority(priority);
        workers_.BuildLibrary();
    });
}

void FrameBuild::StartLinkOrLibraryThread(int priority) {
    if (project_->GetProjectType() == kProjectApp)
        StartLinkThread(priority);
    else if (project_->GetProjectType() == kProjectLib)
        StartLibraryThread(priority);
}

void FrameBuild::StartCompileFileThread(CompileFileJob job) {
    frame_.StartWorker(Worker::CompileOne, [this, job = std::move(job)] {
        ApplyThreadPriority(kPriorityLowest);
        workers_.CompileFile(job);
    });
}

// ---- shared steps ----

bool FrameBuild::RunOutOfDateTest() {
    bool hex = false, absolute = false, both = false;
    GetOutOfDateValues(hex, absolute, both);
    const bool result = project_->IsOutOfDate(hex, absolute, both);
    workers_.SetOutputExtension(project_->GetLoadFileExtension());
    return result;
}

bool FrameBuild::NothingToLink() const {
    NrCommonLinker* linker = tools_.GetLinker();
    NrCommonAssembler* assembler = tools_.GetAssembler();
    return project_ && project_->GetProjectType() == kProjectApp && linker && !(assembler && assembler->IsAbsoluteOutput()) &&
           !linker->HasLinkInputs(*project_);
}

void FrameBuild::GetOutOfDateValues(bool& hexOutput, bool& absoluteAssembly, bool& bothOutputs) const {
    NrCommonLinker* linker = tools_.GetLinker();
    NrCommonAssembler* assembler = tools_.GetAssembler();
    hexOutput = linker && linker->IsHexOutput();
    absoluteAssembly = assembler && assembler->IsAbsoluteOutput();
    bothOutputs = linker && linker->IsBothOutputs();
}

bool FrameBuild::SayBuildRefusals() {
    const std::vector<std::string> refused = project_->BuildRefusals();
    refusedErrors_ = static_cast<int>(refused.size());
    if (refused.empty()) return false;
    for (const std::string& line : refused) frame_.OutputBuild(line);
    // The summary names the output as a build's would.
    RunOutOfDateTest();
    const bool absolute = tools_.GetAssembler()->IsAbsoluteOutput();
    frame_.OutputBuild(BuildSummary(project_->GetProjectName() + (absolute ? std::string() : project_->GetLoadFileExtension()),
                                    refusedErrors_, 0));
    return true;
}

void FrameBuild::ResetCompileTotals() {
    if (NrCommonCompiler* compiler = tools_.Compiler()) compiler->ResetTotals();
    if (BuildAssembler* assembler = tools_.AssemblerDriver()) assembler->ResetCounters();
}

void FrameBuild::ClearSettingsChanged() {
    if (NrCommonCompiler* compiler = tools_.Compiler()) compiler->SetSettingsChanged(0);
    if (BuildAssembler* assembler = tools_.AssemblerDriver()) assembler->SetSettingsChanged(0);
    if (BuildLinker* linker = tools_.LinkerDriver()) linker->SetSettingsChanged(0);
}

void FrameBuild::DownloadAfterBuild() {
    if (!icspOnly_ || !download_ || !icspOnly_() || !frame_.IsConnected()) return;
    frame_.WaitForWorkers({Worker::CompileProject, Worker::Link, Worker::CompileOne, Worker::Library});
    download_();
}

bool FrameBuild::SaveDocumentsOrStop() {
    const std::vector<UnsavedDocument> unsaved = frame_.SaveModifiedDocuments();
    if (unsaved.empty()) return true;
    // Each line says why: the user's choice, or a file that could not be written.
    bool cancelled = false;
    for (const UnsavedDocument& document : unsaved) {
        std::string line = res::LoadString(document.failure.empty() ? res::IDS_BUILD_STOPPED_NOT_SAVED
                                                                    : res::IDS_BUILD_STOPPED_NOT_WRITTEN);
        line.replace(line.find("%s"), 2, document.path);
        if (!document.failure.empty()) line.replace(line.find("%s", document.path.size()), 2, document.failure);
        cancelled = cancelled || document.failure.empty();
        frame_.OutputBuild(line);
    }
    // Only a save the user called off is the user's cancel.
    if (cancelled) frame_.OutputBuild(res::LoadString(res::IDS_TOOL_CANCELLED));
    return false;
}

// ---- Build ----

int FrameBuild::StartBuild(int priority) {
    if (!project_) return 0;
    BuildLinker* linker = tools_.LinkerDriver();
    BuildAssembler* assembler = tools_.AssemblerDriver();
    if (!linker) return Box(res::IDS_NO_LINKER), 0;
    if (!assembler) return Box(res::IDS_NO_ASSEMBLER), 0;
    if (frame_.IsBuildRunning()) {
        frame_.StopBuildFlag() = 1;
        return 0;
    }
    ClearSourceMarkers();
    bool print = false;
    bool reset = true;
    frame_.StopBuildFlag() = 0;
    step_.Reset();
    std::string summary;
    frame_.ClearBuildOutput();
    if (!SaveDocumentsOrStop()) return 0;
    if (SayBuildRefusals()) return 0;

    const bool outOfDate = RunOutOfDateTest();
    NrCommonCompiler* compiler = tools_.Compiler();
    const bool compilerChanged = compiler && compiler->IsSettingsChanged();
    const bool assemblerChanged = assembler->IsSettingsModified() != 0;
    const bool linkerChanged = linker->IsSettingsModified() != 0;
    MsgAnswer answer = MsgAnswer::No;
    if (compilerChanged || assemblerChanged || linkerChanged)
        answer = frame_.GetUi().MessageBox(res::LoadString(res::IDS_SETTINGS_CHANGED_REBUILD), MsgIcon::Question,
                                            MsgButtons::YesNoCancel);
    const bool absolute = tools_.GetAssembler()->IsAbsoluteOutput();
    const std::string outputName = absolute ? std::string() : project_->GetLoadFileExtension();

    if (answer == MsgAnswer::Cancel) {
        summary = res::LoadString(res::IDS_TOOL_CANCELLED);
        print = true;
        reset = false;
    } else if (answer == MsgAnswer::Yes) {
        if (compilerChanged || assemblerChanged || absolute) {
            StartCompileProjectThread(true, priority);
        } else {
            step_.Set();
            ResetCompileTotals();
        }
        StartLinkOrLibraryThread(priority);
    } else if (outOfDate) {
        if (project_->IsCompileNeeded() || absolute) {
            StartCompileProjectThread(false, priority);
        } else {
            ResetCompileTotals();
            step_.Set();
        }
        StartLinkOrLibraryThread(priority);
    } else if (NothingToLink()) {
        summary = res::LoadString(res::IDS_NOTHING_TO_LINK);
        print = true;
    } else {
        summary = BuildSummary(project_->GetProjectName() + outputName, 0, 0);
        print = true;
    }
    if (print) frame_.OutputBuild(summary);
    if (reset) ClearSettingsChanged();
    return outOfDate ? 1 : 0;
}

void FrameBuild::OnBuild() {
    if (StartBuild(kPriorityLowest)) DownloadAfterBuild();
}

void FrameBuild::OnRebuildAll() {
    if (!project_) return;
    if (!tools_.LinkerDriver()) return Box(res::IDS_NO_LINKER);
    if (!tools_.AssemblerDriver()) return Box(res::IDS_NO_ASSEMBLER);
    if (frame_.IsBuildRunning()) return;  // the command is disabled then
    frame_.StopBuildFlag() = 0;
    step_.Reset();
    ClearSourceMarkers();
    frame_.ClearBuildOutput();
    if (SayBuildRefusals()) return;
    DeleteOutputs();
    if (!SaveDocumentsOrStop()) return;
    ResetCompileTotals();
    RunOutOfDateTest();
    StartCompileProjectThread(true, kPriorityLowest);
    StartLinkOrLibraryThread(kPriorityLowest);
    ClearSettingsChanged();
    DownloadAfterBuild();
}

// ---- Compile ----

void FrameBuild::OnCompile() {
    if (!project_) return;
    if (!tools_.LinkerDriver()) return Box(res::IDS_NO_LINKER);
    BuildAssembler* assembler = tools_.AssemblerDriver();
    if (!assembler) return Box(res::IDS_NO_ASSEMBLER);
    if (frame_.IsBuildRunning()) return;  // the command is disabled then
    std::string path;
    frame_.GetCurrentFilePath(path);
    if (path.empty()) return;
    const std::string ext = extensionAfterDot(path);
    if (!EqualNoCase(ext, res::LoadString(res::IDS_EXT_S)) && !EqualNoCase(ext, res::LoadString(res::IDS_EXT_ASM)) &&
        !EqualNoCase(ext, res::LoadString(res::IDS_EXT_C))) {
        frame_.GetUi().MessageBox(res::LoadString(res::IDS_CANNOT_COMPILE_FILE) + " " + path +
                                       res::LoadString(res::IDS_NO_COMPILE_TOOL),
                                   MsgIcon::None, MsgButtons::Ok);
        return;
    }
    const std::string& folder = project_->GetProjectFolder();
    MakeAbsolutePath(path, folder);
    CompileFileJob job;
    job.path = path;
    std::string fileName;
    bool found = false;
    for (const NrSourceFileNode& node : project_->GetSourceFileNodes()) {
        std::string stored = node.path;
        MakeAbsolutePath(stored, folder);
        if (stored == path) {
            job.baseName = node.baseName;
            fileName = node.fileName;
            job.options = node.options;
            found = true;
            break;
        }
    }
    if (!found) {
        if (frame_.GetUi().MessageBox(path + "\n\n" + res::LoadString(res::IDS_ADD_TO_PROJECT), MsgIcon::Question,
                                       MsgButtons::YesNo) != MsgAnswer::Yes) {
            frame_.GetUi().MessageBox(path + "\n\n" + res::LoadString(res::IDS_NOT_IN_PROJECT), MsgIcon::None,
                                       MsgButtons::Ok);
            return;
        }
        std::string added = path;
        if (project_->AddFile(added) == NrProject::kFileRefused) return;
        project_->SetModified(1);
        job.baseName = NrProject::PathBaseName(path);
        fileName = job.baseName + NrProject::PathExtension(path);
        RefreshProjectView(project_->GetWorkspacePath());
    }
    frame_.ClearBuildOutput();
    frame_.OutputBuild(res::LoadString(res::IDS_COMPILING));
    frame_.OutputBuild(fileName + "\n");
    if (!SaveDocumentsOrStop()) return;
    ClearSourceMarkers();
    RunOutOfDateTest();
    // The include lists as the out-of-date test left them: the files' own.
    for (const NrSourceFileNode& node : project_->GetSourceFileNodes()) {
        std::string stored = node.path;
        MakeAbsolutePath(stored, folder);
        if (stored == path) {
            job.includes = node.includes;
            break;
        }
    }
    assembler->ResetCounters();
    frame_.StopBuildFlag() = 0;
    StartCompileFileThread(std::move(job));
}

// ---- outputs ----

void FrameBuild::DeleteOutputs() {
    if (!project_) return;
    const std::string& folder = project_->GetProjectFolder();
    std::vector<std::string> names;
    for (const NrSourceFileNode& node : project_->GetSourceFileNodes())
        if (IsSourceExtension(NrProject::PathExtension(node.path))) names.push_back(folder + node.baseName);
    if (HasWebSupport()) {
        for (const NrFile& web : project_->GetWebFiles()) {
            std::string ext = NrProject::PathExtension(web.fileName);
            if (!ext.empty()) ext.erase(0, 1);
            const std::string name = folder + web.baseName + "_" + ext;
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
    }
    frame_.OutputBuild(kDeletingOutputs);
    const std::string project = folder + project_->GetProjectName();
    for (const char* ext : kOutputExtensions) DeleteOutputFile(project + ext, false);
    for (const std::string& name : names)
        for (const char* ext : kObjectOutputs) DeleteOutputFile(name + ext, false);
}

void FrameBuild::DeleteOutputFile(const std::string& path, bool quiet) {
    if (!exists(path)) return;
    if (isReadOnly(path)) {
        if (!quiet) frame_.OutputBuild("Error: Could not delete \"" + path + "\" : Access is denied\n");
        return;
    }
    if (::unlink(path.c_str()) != 0 && !quiet) frame_.OutputBuild("Error: Could not delete \"" + path + "\"\n");
}

// ---- settings-changed setters ----

void FrameBuild::SetCompilerSettingsChanged(int value) {
    if (NrCommonCompiler* compiler = tools_.Compiler()) compiler->SetSettingsChanged(value);
}

void FrameBuild::SetAssemblerSettingsChanged(int value) {
    if (BuildAssembler* assembler = tools_.AssemblerDriver())
        assembler->SetSettingsChanged(value);
    else
        Box(res::IDS_NO_ASSEMBLER);
}

void FrameBuild::SetLinkerSettingsChanged(int value) {
    if (BuildLinker* linker = tools_.LinkerDriver())
        linker->SetSettingsChanged(value);
    else
        Box(res::IDS_NO_LINKER);
}

// ---- close ----

bool FrameBuild::CanCloseWorkspace() {
    if (!frame_.IsBuildRunning()) return true;
    if (frame_.GetUi().MessageBox(res::LoadString(res::IDS_BUILD_IN_PROGRESS), MsgIcon::Warning,
                                   MsgButtons::OkCancel) == MsgAnswer::Cancel)
        return false;
    // The running build is asked to stop (what the build command does while
    // one runs), without the build command's driver checks and boxes.
    frame_.StopBuildFlag() = 1;
    // What the workers read (project, drivers) must outlive them.
    frame_.WaitForWorkers({Worker::CompileProject, Worker::Link, Worker::CompileOne, Worker::Library});
    return true;
}

// ---- build service ----

bool FrameBuild::IsBuildThreadRunning() const { return frame_.IsBuildRunning(); }

int FrameBuild::GetCompilerErrorCount() const {
    NrCommonCompiler* compiler = tools_.Compiler();
    return compiler ? compiler->GetErrorCount() : 0;
}
int FrameBuild::GetAssemblerErrorCount() const {
    BuildAssembler* assembler = tools_.AssemblerDriver();
    return assembler ? assembler->ErrorTotal() : 0;
}
int FrameBuild::GetLinkerErrorCount() const {
    if (refusedErrors_ != 0) return refusedErrors_;
    BuildLinker* linker = tools_.LinkerDriver();
    return linker ? linker->Errors() : 0;
}
bool FrameBuild::IsCompilerSettingsModified() const {
    NrCommonCompiler* compiler = tools_.Compiler();
    return compiler && compiler->IsSettingsChanged();
}
bool FrameBuild::IsAssemblerSettingsModified() const {
    BuildAssembler* assembler = tools_.AssemblerDriver();
    return assembler && assembler->IsSettingsModified();
}
bool FrameBuild::IsLinkerSettingsModified() const {
    BuildLinker* linker = tools_.LinkerDriver();
    return linker && linker->IsSettingsModified();
}

bool FrameBuild::LinkerOverlaySupport() const {
    const NrLinker* linker = tools_.Linker();
    return linker && linker->Settings().bankVectors != 0;
}

std::vector<std::pair<std::string, std::string>> FrameBuild::LinkerSymbolDefinitions() const {
    std::vector<std::pair<std::string, std::string>> out;
    if (const NrLinker* linker = tools_.Linker())
        for (const LnkSymbolNode* n = linker->GetSymbolDefinitions(); n; n = n->next) out.emplace_back(n->name, n->value);
    return out;
}

void FrameBuild::ClearSourceMarkers() {
    if (editor_) editor_->ClearMarkers(true);
}

void FrameBuild::ClearErrorMarkers() {
    if (editor_) editor_->ClearMarkers(false);
}

void FrameBuild::OpenFileAtLine(std::string& path, int line0, int marker) {
    BuildAssembler* assembler = tools_.AssemblerDriver();
    if (!assembler) return Box(res::IDS_NO_ASSEMBLER);
    if (line0 < 0 || !project_) return;
    std::string found;
    std::string absolute = path;
    MakeAbsolutePath(absolute, project_->GetProjectFolder());
    if (exists(absolute)) {
        found = absolute;
    } else {
        project_->SetIncludePaths(tools_.GetAssembler()->GetIncludePath());
        for (const std::string& folder : project_->GetIncludePaths()) {
            if (folder.empty()) continue;
            std::string candidate = path;
            CombinePath(candidate, folder);
            if (exists(candidate)) {
                found = candidate;
                break;
            }
        }
    }
    if (found.empty()) return Box(res::IDS_FILE_NOT_IN_INCLUDE_PATH);
    path = found;
    if (!frame_.OpenSourceFile(path)) return;
    ClearErrorMarkers();
    if (editor_) editor_->ShowLine(line0, marker);
}

// ---- commands ----

bool FrameBuild::Query(unsigned id, CommandState& state) {
    const bool open = project_ != nullptr;
    const bool debug = frame_.IsDebugSession();
    const bool building = frame_.IsBuildRunning();
    const bool otp = IsOtpOnly();
    const bool idle = IsBuildIdle();
    switch (id) {
    case res::ID_BUILD_COMPILE: {
        std::string path;
        frame_.GetCurrentFilePath(path);
        state = {!path.empty() && open && !debug && !building && !otp, false};
        return true;
    }
    case res::ID_BUILD_BUILD:
        state = {open && !debug && !building && !otp, false};
        return true;
    case res::ID_BUILD_MENU_BUILD:
        state = {open && !debug && !otp, false};
        state.text = res::LoadString(building ? res::IDS_STOP_BUILD_TEXT : res::IDS_BUILD_MENU_TEXT);
        return true;
    case res::ID_BUILD_STOP:
        state = {open && building, false};
        return true;
    case res::ID_BUILD_REBUILD_ALL:
    case res::ID_BUILD_CONVERT_WEB:
        state = {idle && !debug && !otp, false};
        return true;
    case res::ID_BUILD_EXECUTE:
        state = {false, false};
        return true;
    default:
        return false;
    }
}

bool FrameBuild::Run(unsigned id) {
    switch (id) {
    case res::ID_BUILD_COMPILE: OnCompile(); return true;
    case res::ID_BUILD_BUILD:
    case res::ID_BUILD_MENU_BUILD:
    case res::ID_BUILD_STOP: OnBuild(); return true;
    case res::ID_BUILD_REBUILD_ALL: OnRebuildAll(); return true;
    // Execute does nothing; web pages are converted by the project compile.
    case res::ID_BUILD_EXECUTE:
    case res::ID_BUILD_CONVERT_WEB: return true;
    default: return false;
    }
}

}  // namespace nwb
