// One link: the command file, then qlink32.so on the calling thread.
#include <cstdint>
#include <cstdio>

#include "coff/load_files.h"
#include "ide/build/build_record.h"
#include "ide/build/command_file.h"
#include "ide/build/linker_driver.h"
#include "ide/build/linker_spaces.h"
#include "ide/build/tool_calls.h"
#include "ide/project/project.h"
#include "ide/res/strings.h"
#include "platform/regular_file.h"
#include "toolhost/dllentryargs.h"

namespace nwb {

std::string NrLinker::CommandFilePath(const LinkJob& job) {
    std::string folder = job.projectFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + job.projectName + ".cmd";
}

LinkJob NrLinker::JobOf(NrProject& project) const {
    LinkJob job;
    job.target = &project.GetTarget();
    job.projectFolder = project.GetProjectFolder();
    job.projectName = project.GetProjectName();
    for (const NrSourceFileNode& node : project.GetSourceFileNodes())
        job.files.push_back({node.path, node.fileName, node.baseName});
    for (const APPSINFO& app : project.GetApplications())
        if (app.libraries) job.appLibraries.push_back(*app.libraries);
    job.loadFiles = project.LoadFiles(settings_.hex != 0, settings_.both != 0);
    return job;
}

bool NrLinker::Link(NrProject& project) { return RunLinker(JobOf(project)); }

bool NrLinker::HasLinkInputs(NrProject& project) const { return !LinkInputs(settings_, JobOf(project)).empty(); }

bool NrLinker::LinkJobChanged(NrProject& project) const {
    const LinkJob job = JobOf(project);
    std::string text;
    for (const CommandLine& line : CommandFileLines(settings_, job)) {
        if (line.unsafe()) return true;  // the link runs, and says why it cannot
        text += line.text;
    }
    // One byte more than the text: a longer file differs too.
    std::string onDisk;
    if (platform::ReadRegularFile(CommandFilePath(job), onDisk, text.size() + 1) != platform::InputError::None)
        return true;
    if (onDisk != text) return true;
    return !job.loadFiles.empty() && CheckBuildRecord(RecordedJob(job)) != BuildRecordState::Current;
}

void NrLinker::AddBuiltFiles(NrProject& project, BuiltFiles& files) { AddBuiltFiles(JobOf(project), files); }

void NrLinker::AddBuiltFiles(const LinkJob& job, BuiltFiles& files) const {
    files.push_back({CommandFilePath(job), BuiltFileKind::CommandFile});
    for (const std::string& load : job.loadFiles) files.push_back({load, BuiltFileKind::LoadFile});
    // A hex link writes the load files the objects' processor takes, one or two of them.
    if (settings_.hex || settings_.both) {
        const std::uint16_t processor = job.target ? ObjectProcessorId(job.target->familyId).value_or(0) : 0;
        for (std::string& load : coff::hexLoadFileNames(processor, OutputBase(job)))
            files.push_back({std::move(load), BuiltFileKind::LoadFile});
    }
    if (!job.loadFiles.empty()) files.push_back({BuildRecordPath(job.loadFiles.front()), BuiltFileKind::BuildRecord});
    if (settings_.mapFile) files.push_back({MapFilePath(job), BuiltFileKind::MapFile});
    // The linker writes its symbol file beside a hex output only.
    if (settings_.debugInfo && (settings_.hex || settings_.both))
        files.push_back({SymbolFilePath(job), BuiltFileKind::SymbolFile});
}

std::vector<std::string> NrLinker::LinkArguments(const std::string& commandFile) const {
    std::vector<std::string> args{toolhost::ConsoleProgramOf(toolhost::kLinkerLibrary)};
    if (settings_.quiet) args.push_back("-q");
    args.push_back(commandFile);
    return args;
}

BuildJob NrLinker::RecordedJob(const LinkJob& job) const {
    const std::string path = CommandFilePath(job);
    return BuildJob{job.loadFiles, {path}, LinkArguments(path)};
}

// A link that did not run is no clean build: it counts one error, and the Build pane keeps its reason.
bool NrLinker::LinkNotRun(const std::string& text, MsgIcon icon) {
    errors_ = 1;
    context_.output.OutputBuild(text + "\n");
    context_.ui.MessageBox(text, icon, MsgButtons::Ok);
    return false;
}

bool NrLinker::RunLinker(const LinkJob& job) {
    errors_ = 0;
    warnings_ = 0;
    // A space the linker lacks would fail the link in its command file: said first, where the
    // user sets it, with the names to use.
    if (job.target)
        if (const std::optional<std::string> unknown = UnknownSpaceText(*job.target, settings_))
            return LinkNotRun(*unknown, MsgIcon::Warning);
    const std::string path = CommandFilePath(job);
    const std::vector<CommandLine> lines = CommandFileLines(settings_, job);
    const CommandFileResult written = WriteCommandFile(path, lines, context_.output);
    const std::string reason =
        written.reason.empty() ? std::string() : "\n" + path + ": " + written.reason;
    switch (written.status) {
    case CommandFileStatus::NotCreated:
        return LinkNotRun(res::LoadString(res::IDS_LINK_COMMAND_CREATE_FAILED) + reason, MsgIcon::Information);
    case CommandFileStatus::WriteFailed:
        return LinkNotRun(res::LoadString(res::IDS_LINK_COMMAND_WRITE_FAILED) + reason, MsgIcon::None);
    case CommandFileStatus::Refused:
        return LinkNotRun(RefusedLineText(*written.refused), MsgIcon::Warning);
    case CommandFileStatus::Written:
        break;
    }
    // The record of the last good link goes first: a failed link leaves none.
    const BuildJob recorded = RecordedJob(job);
    if (!job.loadFiles.empty()) RemoveBuildRecord(job.loadFiles.front());
    const std::optional<std::vector<FileStamp>> inputs = StampInputs(recorded);
    DllEntryArgs record{};
    record.errors = &errors_;
    record.warnings = &warnings_;
    record.lines = nullptr;
    const ToolCall call{ToolFamily::Linker, context_.programFolder, toolhost::kLinkerLibrary, toolhost::kLinkerEntry,
                        toolhost::kLinkerLibrary};
    const bool ok = RunBuildTool(call, context_, BuildJob{{}, {}, recorded.command}, record);
    // Kept only as the record of a good link: a failed one is linked again at the next build.
    if (!ok) {
        std::remove(path.c_str());
        return false;
    }
    // What the link wrote is named, so that a load file put there since is linked again.
    if (!job.loadFiles.empty() && inputs) {
        if (const std::optional<std::string> failed = WriteBuildRecord(recorded, *inputs))
            context_.output.OutputBuild(RecordNotWrittenText(job.loadFiles.front(), *failed));
    }
    return true;
}

}  // namespace nwb
