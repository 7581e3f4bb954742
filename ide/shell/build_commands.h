// The main frame's build command group: Compile, Build, Rebuild All and Stop
// Build with their update rules, the decision which build threads to start,
// deleting a project's outputs, opening a source at a line, and the build
// service the debug commands use. The threads run on the frame's worker slots.
#pragma once
#include <functional>
#include <string>
#include <thread>

#include "ide/build/build_workers.h"
#include "ide/build/tool_factories.h"
#include "ide/debug/commands/editor_marks.h"
#include "ide/project/build_service.h"
#include "ide/project/frame_services.h"
#include "ide/project/project.h"
#include "ide/res/command_group.h"
#include "ide/shell/build_frame.h"

namespace nwb {


// Thread priorities of the build threads: the Build command's lowest, or normal.
inline constexpr int kPriorityLowest = -2;
inline constexpr int kPriorityNormal = 0;

class FrameBuild final : public BuildService, public CommandGroup, private BuildHost, private BuildOutput {
public:
    explicit FrameBuild(BuildFrame& frame);
    ~FrameBuild() override;

    // ---- wiring (UI thread) ----
    // The open project and the frame services it was made with; null closes.
    void SetProject(NrProject* project, FrameServices* services);
    NrProject* GetProject() const { return project_; }
    NrBuildTools& Tools() { return tools_; }
    const BuildContext& Context() const { return context_; }
    // The source editor, whose views show the build's and the debugger's
    // lines; null: none. The frame sets it (CMainFrame::SetEditor).
    void SetEditor(EditorMarks* editor) { editor_ = editor; }
    void SetProjectViewRefresh(std::function<void(const std::string&)> refresh) { refreshView_ = std::move(refresh); }
    void SetDocumentCheck(std::function<void()> check) { documentCheck_ = std::move(check); }
    // The download after a build for an emulator that programs in circuit
    // only (the debug commands supply both).
    void SetIcspDownload(std::function<bool()> icspOnly, std::function<void()> download);

    // ---- commands ----
    bool Query(unsigned id, CommandState& state) override;
    bool Run(unsigned id) override;
    void OnBuild();
    void OnRebuildAll();
    void OnCompile();

    // ---- services ----
    // Starts the build threads at `priority`; nonzero when the project was out
    // of date. While a build runs it only asks the build to stop.
    int StartBuild(int priority);
    bool IsBuildIdle() const;
    void DeleteOutputs();
    void DeleteOutputFile(const std::string& path, bool quiet);
    void SetCompilerSettingsChanged(int value);
    void SetAssemblerSettingsChanged(int value);
    void SetLinkerSettingsChanged(int value);
    // The close question during a build: false keeps the workspace open;
    // true after the stopped build's threads have ended.
    bool CanCloseWorkspace();

    // ---- BuildService ----
    void BuildProject(int mode) override { StartBuild(mode); }
    bool IsBuildThreadRunning() const override;
    int GetCompilerErrorCount() const override;
    int GetAssemblerErrorCount() const override;
    int GetLinkerErrorCount() const override;
    bool IsCompilerSettingsModified() const override;
    bool IsAssemblerSettingsModified() const override;
    bool IsLinkerSettingsModified() const override;
    void GetOutOfDateValues(bool& hexOutput, bool& absoluteAssembly, bool& bothOutputs) const override;
    bool NothingToLink() const override;
    bool LinkerOverlaySupport() const override;
    std::vector<std::pair<std::string, std::string>> LinkerSymbolDefinitions() const override;
    void ClearSourceMarkers() override;
    void ClearErrorMarkers() override;
    void OpenFileAtLine(std::string& path, int line0, int marker) override;

private:
    // BuildHost
    NrProject& Project() override { return *project_; }
    int HasWebSupport() const override;
    void RunOnUiThread(const std::function<void()>& task) override;
    void CheckDocumentsOnDisk() override;
    void RefreshProjectView(const std::string& workspacePath) override;
    // BuildOutput
    void OutputBuild(const std::string& text) override;
    void OutputToolText(const std::string& text) override;

    void StartCompileProjectThread(bool rebuildAll, int priority);
    void StartLinkThread(int priority);
    void StartLibraryThread(int priority);
    void StartLinkOrLibraryThread(int priority);
    void StartCompileFileThread(CompileFileJob job);
    // The project's out-of-date test with the drivers' values, as the run commands run it too.
    bool RunOutOfDateTest();
    // What the project's build cannot take (NrProject::BuildRefusals) said in the
    // Build pane with its count in the summary; true when the build must not run.
    bool SayBuildRefusals();
    void ResetCompileTotals();
    void ClearSettingsChanged();
    void DownloadAfterBuild();
    // Saves the modified documents; when one stays unsaved the file on disk
    // is not what the user sees, so the Build pane says so per file with the
    // cancelled line, and the answer is false: nothing is built.
    bool SaveDocumentsOrStop();
    void Box(unsigned id) const;
    bool IsOtpOnly() const;

    BuildFrame& frame_;
    std::thread::id uiThread_;
    BuildContext context_;
    NrBuildTools tools_;
    BuildStepEvent step_;
    BuildWorkers workers_;
    NrProject* project_ = nullptr;
    FrameServices* services_ = nullptr;
    EditorMarks* editor_ = nullptr;
    std::function<void(const std::string&)> refreshView_;
    std::function<void()> documentCheck_;
    std::function<bool()> icspOnly_;
    std::function<void()> download_;
    // The errors the last build start counted for what it could not take; they
    // stand for the link that did not run.
    int refusedErrors_ = 0;
};

// Applies a build thread's priority to the calling thread: the lowest raises
// its nice value, normal leaves it.
void ApplyThreadPriority(int priority);

}  // namespace nwb
