/*
 * Does the work of a build on worker threads: web pages become C files, sources are compiled and
 * assembled, and the objects are then linked or put in a library. The project compile sets the
 * step event on its way out, and the link and library steps wait for it first. They then read the
 * error totals left in the shared compiler and assembler drivers to decide whether to go on. The
 * stop flag is looked at between steps, so a tool already called returns before the build ends.
 * Changes to the project itself go through the host to the user-interface thread.
 */
#include "ide/build/build_workers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "ide/build/build_paths.h"
#include "ide/build/build_record.h"
#include "ide/res/strings.h"
#include "platform/child_process.h"
#include "platform/outfile.h"
#include "platform/gcc12_warnings.h"

namespace nwb {
namespace {

constexpr const char* kGeneratedExtension = ".c";
constexpr auto kConverterPoll = std::chrono::milliseconds(5);

// True for whatever stat can reach, a folder included; a failing stat, for whatever reason, counts
// as no file.
bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The test for an empty extension is needed: substr(1) on an empty string throws
// std::out_of_range.
std::string extensionWithoutDot(const std::string& fileName) {
    const std::string ext = NrProject::PathExtension(fileName);
    return ext.empty() ? ext : ext.substr(1);
}

}  // namespace

std::string BuildSummary(const std::string& name, int errors, int warnings) {
    return name + " - " + std::to_string(errors) + " error(s), " + std::to_string(warnings) + " warning(s)\n";
}

// True says only that the converter started and is gone again, also when it was ended early or
// failed. A caller that needs the result must look for the file, as ConvertWebFiles does.
bool RunConverter(const ConverterRun& run, const std::atomic<int32_t>& stop) {
    // The converter runs without a window: its own messages go nowhere.
    platform::ChildProcess child;
    if (!child.Start(run.program, {run.outputFolder, run.input})) return false;
    bool ended = false;
    // The signal goes out once, and the loop then keeps polling until the child has gone. No
    // converter is still running when this returns, and a stop is noticed about 5 ms after it is
    // set.
    while (child.Alive()) {
        // The wait is bounded by the stop flag: a stopped build ends the converter.
        if (!ended && stop.load() != 0) {
            child.Signal(SIGTERM);
            ended = true;
        }
        std::this_thread::sleep_for(kConverterPoll);
    }
    return true;
}

void BuildWorkers::Box(unsigned id) { context_.ui.MessageBox(res::LoadString(id), MsgIcon::None, MsgButtons::Ok); }

// The page's extension goes into the name, so index.htm and index.html in one folder do not share
// a C file: with relativeFolder "web/", index.htm gives "web/C Source/index_htm.c". The folder
// must bring its own trailing slash.
std::string BuildWorkers::GeneratedName(const NrFile& web) {
    return web.relativeFolder + kGeneratedFolder + "/" + web.baseName + "_" + extensionWithoutDot(web.fileName) +
           kGeneratedExtension;
}

bool BuildWorkers::ConvertWebFiles() {
    NrProject& project = host_.Project();
    bool added = false;
    // A copy: adding a generated file changes the project's lists.
    const std::vector<NrFile> webFiles = project.GetWebFiles();
    for (const NrFile& web : webFiles) {
        if (Stopped()) break;
        const std::string generated = GeneratedName(web);
        bool inProject = false;
        // The comparison is on the project-relative name, the form GeneratedName returns; `made`
        // below is the same file under the page's full folder.
        for (const SRCFILEINFO& info : project.GetFileSettings())
            if (info.path == generated) inProject = true;
        // A page is converted when its C file is not in the project yet, or when it is marked as
        // needing conversion. Only the first case can add a file.
        if (inProject && !web.conversionNeeded) continue;
        Output("Converting " + web.path + " to " + generated + "...\n");
        const std::string outputFolder = web.folder + kGeneratedFolder;
        const ConverterRun run{context_.programFolder + kConverterProgram, outputFolder, web.folder + web.fileName};
        if (!RunConverter(run, context_.stopBuild)) continue;
        const std::string made =
            outputFolder + "/" + web.baseName + "_" + extensionWithoutDot(web.fileName) + kGeneratedExtension;
        // A started converter may have written nothing, so the file is looked for on disk before
        // the project gets an entry for it.
        if (!inProject && fileExists(made)) {
            std::string path = made;
            // Capturing by reference works because RunOnUiThread waits for the task: `path` and
            // `project` are still alive when it runs.
            host_.RunOnUiThread([&] { project.AddFile(path); });
            added = true;
        }
    }
    return added;
}

void BuildWorkers::RemoveEarlierObject(const BuildAssembler& assembler, const TARGETINFO& target,
                                       const std::string& folder, const std::string& baseName) {
    // A source that did not compile has no object: the next build compiles it
    // again instead of finding the earlier build's object current.
    const std::string object = assembler.OutputPath(target, folder, baseName);
    // With no object path there is neither a file to delete nor a record to drop.
    if (object.empty()) return;
    // One the writer keeps as it stands (a link, a read-only file) stays: without its record it is
    // built again all the same.
    if (platform::keptByTheWriter(object))
        RemoveBuildRecord(object);
    else
        std::remove(object.c_str());
}

bool BuildWorkers::CompileProject(bool rebuildAll) {
    // The link or library thread waits for this event whatever happens here.
    struct SetOnExit {
        BuildStepEvent& event;
        ~SetOnExit() { event.Set(); }
    } setOnExit{step_};
    // Runs inside the guard's scope, so the event is set after the last source and the totals
    // line, on early returns too. The waiting thread therefore finds the error totals finished.
    return CompileProjectSteps(rebuildAll);
}

bool BuildWorkers::CompileProjectSteps(bool rebuildAll) {
    BuildAssembler* assembler = tools_.AssemblerDriver();
    if (!assembler) {
        Box(res::IDS_NO_ASSEMBLER);
        return false;
    }
    NrCommonCompiler* compiler = tools_.Compiler();
    if (!compiler) {
        Box(res::IDS_NO_COMPILER);
        return false;
    }
    // The totals add up over the files of one build and LinkStepSkipped reads them afterwards.
    // Without the reset, errors of an earlier build would keep this one from linking.
    assembler->ResetCounters();
    compiler->ResetTotals();

    NrProject& project = host_.Project();
    // Conversion comes before the source loop, so a C file added here is among the nodes the loop
    // walks. The order of the tests matters too: ConvertWebFiles runs only when the chip supports
    // web files and the project has some.
    if (host_.HasWebSupport() && !project.GetWebFiles().empty() && ConvertWebFiles()) {
        const std::string workspace = project.GetWorkspacePath();
        host_.RunOnUiThread([&] { host_.RefreshProjectView(workspace); });
    }
    Output(res::LoadString(res::IDS_BUILDING));

    const TARGETINFO& target = project.GetTarget();
    const std::string& folder = project.GetProjectFolder();
    // Only a failed compile clears this. Assembler errors show in the assembler's total alone,
    // which is what holds back the link.
    bool succeeded = true;
    for (const NrSourceFileNode& node : project.GetSourceFileNodes()) {
        if (Stopped()) break;
        if (!IsSourceExtension(NrProject::PathExtension(node.path))) continue;
        // Without a full rebuild, sources not marked as needing a build are passed over and keep
        // their objects.
        if (!rebuildAll && !node.buildNeeded) continue;
        Output(node.fileName + "\n");
        const SourceSteps steps = StepsOf(node.path, node.baseName, folder, target.alwaysCallC != 0);
        bool compiled = true;
        if (steps.compile) {
            compiled = 0 != compiler->CompileFile(target, folder, node.path, node.baseName, node.options,
                                             project.GetApplications(), node.includes);
            if (!compiled) {
                succeeded = false;
                RemoveEarlierObject(*assembler, target, folder, node.baseName);
            }
        }
        // `compiled` starts out true, so a source without a compile step still reaches the
        // assembler, while one that failed to compile does not.
        if (steps.assemble && compiled) {
            // The assembler driver is shared by all sources, so the flag is set anew before each
            // run; otherwise the previous file's value would carry over.
            assembler->SetCompilerOutput(steps.fromCompiler ? 1 : 0);
            assembler->AssembleFile(target, folder, steps.assemblerInput, node.baseName,
                                    AssemblerIncludes(steps, node.includes));
        }
        // Printed after the file during which the stop came; the test at the top of the loop then
        // leaves before the next one.
        if (Stopped()) Output(res::LoadString(res::IDS_TOOL_CANCELLED));
    }
    host_.CheckDocumentsOnDisk();
    const int errors = assembler->ErrorTotal() + compiler->GetErrorCount();
    const int warnings = assembler->WarningTotal() + compiler->GetWarningCount();
    Output(std::to_string(errors) + " error(s), " + std::to_string(warnings) + " warning(s)\n");
    return succeeded;
}

// The callers must have found the assembler driver present before they pass it. A missing compiler
// counts as no compile errors, so the assembler's state decides alone. With 0 compile errors and 1
// assembler error the step is skipped.
bool BuildWorkers::LinkStepSkipped(BuildAssembler& assembler) const {
    NrCommonCompiler* compiler = tools_.Compiler();
    return (compiler && compiler->GetErrorCount() != 0) || tools_.GetAssembler()->IsAbsoluteOutput() ||
           assembler.ErrorTotal() != 0;
}

void BuildWorkers::LinkProject() {
    // Must come before the totals are read: until the event is set the compile may still be
    // changing them.
    step_.Wait();
    BuildLinker* linker = tools_.LinkerDriver();
    BuildAssembler* assembler = tools_.AssemblerDriver();
    if (!linker) return Box(res::IDS_NO_LINKER);
    if (!assembler) return Box(res::IDS_NO_ASSEMBLER);
    if (LinkStepSkipped(*assembler)) return;
    NrProject& project = host_.Project();
    if (!tools_.GetLinker()->HasLinkInputs(project)) return Output(res::LoadString(res::IDS_NOTHING_TO_LINK));
    // A stop set before this point starts no linker and prints no message; the document check
    // still runs.
    if (!Stopped()) {
        Output(res::LoadString(res::IDS_LINKING));
        linker->Link(project);
        NrCommonCompiler* compiler = tools_.Compiler();
        // The skip test has already found no compile or assembler errors, so this sum normally
        // shows the linker's own. Warnings do not stop a link and can come from all three: 1, 2
        // and 3 are reported as 6.
        const int errors = assembler->ErrorTotal() + linker->Errors() + (compiler ? compiler->GetErrorCount() : 0);
        const int warnings = assembler->WarningTotal() + linker->Warnings() + (compiler ? compiler->GetWarningCount() : 0);
        NV_GCC12_IGNORE_BEGIN("-Wrestrict")
        if (Stopped())
            Output(res::LoadString(res::IDS_TOOL_CANCELLED));
        else
            Output("\n" + BuildSummary(project.GetProjectName() + outputExtension_, errors, warnings));
        NV_GCC12_IGNORE_END
    }
    host_.CheckDocumentsOnDisk();
}

void BuildWorkers::BuildLibrary() {
    step_.Wait();
    BuildAssembler* assembler = tools_.AssemblerDriver();
    NrNorvaneArchiver* archiver = tools_.Archiver();
    if (!assembler) return Box(res::IDS_NO_ASSEMBLER);
    if (!archiver) return Box(res::IDS_NO_ARCHIVER);
    // The project compile resets only the compiler and assembler, so the archiver's counts are
    // cleared here, or the last library's errors would be added to this summary.
    archiver->Counts().errorsTotal = 0;
    archiver->Counts().warningsTotal = 0;
    if (LinkStepSkipped(*assembler)) return;
    if (!Stopped()) {
        NrProject& project = host_.Project();
        Output(res::LoadString(res::IDS_BUILDING_LIBRARY));
        archiver->BuildLibrary(project.GetTarget(), project.GetProjectFolder(), project.GetProjectName(),
                               project.GetSourceFileNodes());
        NrCommonCompiler* compiler = tools_.Compiler();
        const ArchiverCounts& counts = archiver->Counts();
        const int errors = assembler->ErrorTotal() + counts.errorsTotal + (compiler ? compiler->GetErrorCount() : 0);
        const int warnings =
            assembler->WarningTotal() + counts.warningsTotal + (compiler ? compiler->GetWarningCount() : 0);
        NV_GCC12_IGNORE_BEGIN("-Wrestrict")
        if (Stopped())
            Output(res::LoadString(res::IDS_TOOL_CANCELLED));
        else
            Output("\n" + BuildSummary(NrProject::PathFileName(NrProject::LibraryFile(project.GetProjectFolder(),
                                                                                      project.GetProjectName())),
                                       errors, warnings));
        NV_GCC12_IGNORE_END
    }
    host_.CheckDocumentsOnDisk();
}

// Waits for no event and resets no totals; its summaries use the counts of the single run instead.
void BuildWorkers::CompileFile(const CompileFileJob& job) {
    NrProject& project = host_.Project();
    const TARGETINFO& target = project.GetTarget();
    const std::string& folder = project.GetProjectFolder();
    const SourceSteps steps = StepsOf(job.path, job.baseName, folder, target.alwaysCallC != 0);
    const bool isC = steps.fromCompiler;
    bool compiled = true;
    // Set when a needed driver is missing. The message box has then told the user, and the closing
    // document check and cancel message are left out.
    bool ended = false;
    if (steps.compile) {
        NrCommonCompiler* compiler = tools_.Compiler();
        if (!compiler) {
            Box(res::IDS_NO_COMPILER);
            ended = true;
        } else {
            compiled = 0 != compiler->CompileFile(target, folder, job.path, job.baseName, job.options,
                                             project.GetApplications(), job.includes);
            // The object's path comes from the assembler driver, so without one there is no object
            // to look for.
            if (!compiled)
                if (const BuildAssembler* assembler = tools_.AssemblerDriver())
                    RemoveEarlierObject(*assembler, target, folder, job.baseName);
            Output(BuildSummary(job.baseName + project.GetObjectExtension(), compiler->GetRunErrors(),
                                compiler->GetRunWarnings()));
        }
    }
    if (!ended && steps.assemble && compiled) {
        BuildAssembler* assembler = tools_.AssemblerDriver();
        if (!assembler) {
            Box(res::IDS_NO_ASSEMBLER);
            ended = true;
        } else {
            assembler->SetCompilerOutput(isC ? 1 : 0);
            assembler->AssembleFile(target, folder, steps.assemblerInput, job.baseName,
                                    AssemblerIncludes(steps, job.includes));
            const AssemblerRunCounts& run = assembler->LastRun();
            // A C source has had its summary from the compiler, so the assembler adds a line only
            // when it has errors or warnings to report. An assembly source gets its line even at 0
            // and 0.
            if (!isC || run.errors > 0 || run.warnings > 0)
                Output(BuildSummary(job.baseName + project.GetObjectExtension(), run.errors, run.warnings));
        }
    }
    if (ended) return;
    host_.CheckDocumentsOnDisk();
    if (Stopped()) Output(res::LoadString(res::IDS_TOOL_CANCELLED));
}

}  // namespace nwb
