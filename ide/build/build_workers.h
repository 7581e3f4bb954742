// The work of the four build threads: compile the project (web pages first),
// link it, build its library, compile one file. Each runs on its worker
// thread, writes the Build pane through the build context and reads the
// stop-build flag between steps; the link and library steps wait for the
// build-step event, which the project compile sets when it ends.
#pragma once
#include <functional>
#include <string>

#include "ide/build/build_context.h"
#include "ide/build/build_step_event.h"
#include "ide/build/tool_factories.h"
#include "ide/project/project.h"

namespace nwb {

// What the build threads ask of the main frame.
class BuildHost {
public:
    virtual ~BuildHost() = default;
    virtual NrProject& Project() = 0;
    // The chip's web-file support (nonzero: web files are converted).
    virtual int HasWebSupport() const = 0;
    // Runs `task` on the user-interface thread and waits for it (project
    // changes made by a worker).
    virtual void RunOnUiThread(const std::function<void()>& task) = 0;
    // Posted: the open documents are checked for changes on disk.
    virtual void CheckDocumentsOnDisk() = 0;
    // UI thread: the project view shows the project's files anew.
    virtual void RefreshProjectView(const std::string& workspacePath) = 0;
};

// The one file of the Compile command.
struct CompileFileJob {
    std::string path;  // absolute
    std::string baseName;
    SourceOptions options;
    std::vector<std::string> includes;  // as the project's scan found them
};

// The converter started for one web page: its program, its two arguments,
// and how long to wait between looks at the stop-build flag.
struct ConverterRun {
    std::string program;
    std::string outputFolder;
    std::string input;
};
// Starts the converter without a shell and waits for it; a set stop flag
// ends it. False when it could not be started. Its exit code is not read.
bool RunConverter(const ConverterRun& run, const std::atomic<int32_t>& stop);

class BuildWorkers {
public:
    static constexpr const char* kConverterProgram = "pagegen";
    static constexpr const char* kGeneratedFolder = "C Source";

    BuildWorkers(NrBuildTools& tools, const BuildContext& context, BuildStepEvent& step, BuildHost& host)
        : tools_(tools), context_(context), step_(step), host_(host) {}

    // False when a compile failed (or a driver is missing). Sets the
    // build-step event when it ends, however it ends.
    bool CompileProject(bool rebuildAll);
    // Wait for the build-step event, then link or build the library.
    void LinkProject();
    void BuildLibrary();
    void CompileFile(const CompileFileJob& job);

    // The extension of the link's output, as the out-of-date test chose it
    // before the threads started (the link summary names it).
    void SetOutputExtension(const std::string& ext) { outputExtension_ = ext; }

    // The web pages of the project through the converter; true when a
    // generated file was added to the project.
    bool ConvertWebFiles();
    // The project-relative name of the C file made from a web page.
    static std::string GeneratedName(const NrFile& web);

private:
    bool CompileProjectSteps(bool rebuildAll);
    static void RemoveEarlierObject(const BuildAssembler& assembler, const TARGETINFO& target,
                                    const std::string& folder, const std::string& baseName);
    void Output(const std::string& text) { context_.output.OutputBuild(text); }
    void Box(unsigned id);
    bool Stopped() const { return context_.stopBuild.load() != 0; }
    // Step 3 of link and library: no output after compile errors or absolute assembly.
    bool LinkStepSkipped(BuildAssembler& assembler) const;

    NrBuildTools& tools_;
    const BuildContext& context_;
    BuildStepEvent& step_;
    BuildHost& host_;
    std::string outputExtension_;
};

// "<name> - <e> error(s), <w> warning(s)\n" without the leading line end.
std::string BuildSummary(const std::string& name, int errors, int warnings);

}  // namespace nwb
