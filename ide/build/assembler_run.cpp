// One assembly of one source by qasm32.so on the calling thread.
#include <unistd.h>

#include "ide/build/assembler_driver.h"
#include "ide/build/assembler_target.h"
#include "ide/build/build_paths.h"
#include "ide/build/build_record.h"
#include "ide/build/linker_spaces.h"
#include "ide/build/tool_calls.h"
#include "ide/project/project.h"
#include "ide/res/strings.h"
#include "qasm/core/loadfiles/load_files.h"
#include "toolhost/dllentryargs.h"

namespace nwb {

namespace {

constexpr const char* kListingExtension = ".lst";
constexpr int kFormatIntelHex = 4;
constexpr int kFormatProgramA = 5;
constexpr int kFormatProgramB = 6;

// The target's format matters only with absolute output; otherwise the result is an object. Format
// 4 gives .ihx, 5 and 6 give .pgm, and any other number .hex.
const char* outputExtension(const AssemblerSwitches& s, int format) {
    if (!s.absoluteOutput) return ".o";
    if (format == kFormatIntelHex) return ".ihx";
    if (format == kFormatProgramA || format == kFormatProgramB) return ".pgm";
    return ".hex";
}

}  // namespace

// Clears the totals over the runs. Of the last run only the pass is reset; its own counts stay
// until AssembleFile replaces them.
void NrAssembler::ResetCounters() {
    errorTotal_ = 0;
    warningTotal_ = 0;
    statementTotal_ = 0;
    run_.pass = 0;
}

std::string NrAssembler::OutputPath(const TARGETINFO& target, const std::string& projectFolder,
                                    const std::string& baseName) const {
    return WithTrailingSlash(projectFolder) + baseName + outputExtension(settings_, target.outputFormat);
}

std::string NrAssembler::ListingPath(const std::string& projectFolder, const std::string& baseName) {
    return WithTrailingSlash(projectFolder) + baseName + kListingExtension;
}

void NrAssembler::AddBuiltFiles(const NrProject& project, BuiltFiles& files) {
    const TARGETINFO& target = project.GetTarget();
    const std::string& folder = project.GetProjectFolder();
    for (const NrSourceFileNode& node : project.GetSourceFileNodes()) {
        if (!IsSourceExtension(NrProject::PathExtension(node.path))) continue;
        // StepsOf decides whether the node is assembled at all and from which input, which may be
        // the compiler's output rather than the node's own file. OutputRecordOf asks it the same
        // way, so both speak of the same files.
        const SourceSteps steps = StepsOf(node.path, node.baseName, folder, target.alwaysCallC != 0);
        if (steps.assemble) AddBuiltFiles(target, folder, steps.assemblerInput, node.baseName, files);
    }
}

BuiltFiles NrAssembler::WrittenFiles(const TARGETINFO& target, const std::string& projectFolder, const std::string& source,
                                     const std::string& baseName) const {
    const std::string output = OutputPath(target, projectFolder, baseName);
    if (!settings_.absoluteOutput) return {{output, BuiltFileKind::Object}};
    // With absolute output the assembler names its load files and its symbol file itself, from the
    // source it is given (the project folder is current) and the -o name.
    OmfAbsoluteNames names;
    // A family without a processor id is passed on as 0. If no names can be worked out, the -o
    // path stands in as the single load file.
    const std::uint16_t processor = ObjectProcessorId(target.familyId).value_or(0);
    if (!omfAbsoluteNames(processor, source, output, settings_.debugInfo != 0, names))
        return {{output, BuiltFileKind::LoadFile}};
    BuiltFiles files;
    // Unused name slots are empty and are skipped. Relative names are placed in the project
    // folder, as the assembler itself would write them there.
    for (const std::string& load : names.load)
        if (!load.empty()) files.push_back({InFolder(load, projectFolder), BuiltFileKind::LoadFile});
    if (!names.symbol.empty()) files.push_back({InFolder(names.symbol, projectFolder), BuiltFileKind::SymbolFile});
    return files;
}

void NrAssembler::AddBuiltFiles(const TARGETINFO& target, const std::string& projectFolder, const std::string& source,
                                const std::string& baseName, BuiltFiles& files) const {
    const BuiltFiles written = WrittenFiles(target, projectFolder, source, baseName);
    files.insert(files.end(), written.begin(), written.end());
    // The record lies beside the first written file, so the order from WrittenFiles matters: load
    // files come before the symbol file. A different first entry would move the record to another
    // path.
    files.push_back({BuildRecordPath(written.front().path), BuiltFileKind::BuildRecord});
    if (settings_.listingFile) files.push_back({ListingPath(projectFolder, baseName), BuiltFileKind::Listing});
}

// This vector is both what the assembler is given and what the build record compares, so any
// change here makes existing objects out of date. The output, chip and listing switches carry
// their value in the same argument, while -d and -I take it in the next one.
std::vector<std::string> NrAssembler::BuildArguments(const TARGETINFO& target, const std::string& projectFolder,
                                                     const std::string& source, const std::string& baseName,
                                                     int fromCompiler) const {
    const AssemblerSwitches& s = settings_;
    std::vector<std::string> args;
    // The console assembler's name: run as shown, it reads the chip's description from the
    // derivative file beside it.
    args.push_back(JoinPath(context_.programFolder, toolhost::ConsoleProgramOf(toolhost::kAssemblerLibrary)));
    args.push_back("-o" + OutputPath(target, projectFolder, baseName));
    args.push_back("-p" + target.chipId);
    if (s.absoluteOutput) args.push_back("-a");
    if (s.debugInfo) args.push_back("-g");
    // Compiler output gets -J whatever the setting says; the setting decides only for sources
    // written by hand.
    if (s.transformJumps || fromCompiler) args.push_back("-J");
    if (s.compatibility) args.push_back("-P");
    if (s.listingFile) args.push_back("-l" + ListingPath(projectFolder, baseName));
    if (!s.symbols.empty()) {
        args.push_back("-d");
        args.push_back(s.symbols);
    }
    // The setting is one text, and each folder in it gets its own switch: "a,b" becomes -I a -I b.
    for (const std::string& include : SplitList(s.includePath)) {
        args.push_back("-I");
        args.push_back(include);
    }
    const std::pair<int, const char*> tail[] = {
        {s.quiet, "-q"}, {s.symbolTable, "-t"}, {s.suppressWarnings, "-w"}, {s.warningsAsErrors, "-W"}, {s.crossReference, "-x"},
    };
    for (const auto& [on, text] : tail)
        if (on) args.push_back(text);
    args.push_back(source);
    return args;
}

BuildJob NrAssembler::JobOf(const TARGETINFO& target, const std::string& projectFolder, const std::string& source,
                            const std::string& baseName, int fromCompiler,
                            const std::vector<std::string>& includes) const {
    // The chip's description goes with the command: an object made for the chip as the
    // database described it before is not current once the description has changed.
    BuildJob job{{},
                 {InFolder(source, projectFolder)},
                 BuildArguments(target, projectFolder, source, baseName, fromCompiler),
                 {DerivativeSection(AssemblerTargetOf(target))}};
    // The listing is not among the outputs, although AddBuiltFiles names it.
    for (const BuiltFile& file : WrittenFiles(target, projectFolder, source, baseName)) job.outputs.push_back(file.path);
    // Marks where the included files begin, so it must be taken before they are appended: a source
    // with includes x and y gives three inputs and the mark 1.
    job.includesFrom = job.inputs.size();
    job.inputs.insert(job.inputs.end(), includes.begin(), includes.end());
    return job;
}

// Rebuilds the job a run would have now and compares it with the record. Whether the input is the
// compiler's comes from the node's steps, while a run takes it from SetCompilerOutput. The two
// must agree: with jump transformation off, a different mark adds or drops -J and the output reads
// as changed.
OutputRecord NrAssembler::OutputRecordOf(const TARGETINFO& target, const std::string& projectFolder,
                                         const NrSourceFileNode& node) {
    if (!IsSourceExtension(NrProject::PathExtension(node.path))) return OutputRecord::NotKept;
    const SourceSteps steps = StepsOf(node.path, node.baseName, projectFolder, target.alwaysCallC != 0);
    if (!steps.assemble) return OutputRecord::NotKept;
    const BuildJob now = JobOf(target, projectFolder, steps.assemblerInput, node.baseName, steps.fromCompiler ? 1 : 0,
                               AssemblerIncludes(steps, node.includes));
    return CheckBuildRecord(now) == BuildRecordState::Current ? OutputRecord::Current : OutputRecord::Changed;
}

bool NrAssembler::AssembleFile(const TARGETINFO& target, const std::string& projectFolder, const std::string& source,
                               const std::string& baseName, const std::vector<std::string>& includes) {
    // The last run's counts start afresh and reach the totals even when the run fails, so errors
    // of a failed assembly are counted too.
    run_ = AssemblerRunCounts{};
    const bool ok = RunAssembler(target, projectFolder, source, baseName, includes, run_);
    statementTotal_ += run_.statements;
    errorTotal_ += run_.errors;
    warningTotal_ += run_.warnings;
    return ok;
}

bool NrAssembler::RunAssembler(const TARGETINFO& target, const std::string& projectFolder, const std::string& source,
                               const std::string& baseName, const std::vector<std::string>& includes,
                               AssemblerRunCounts& counts) {
    // Stored relative paths are the project folder's: every run makes it current.
    if (::chdir(projectFolder.c_str()) != 0)
        context_.ui.MessageBox(res::LoadString(res::IDS_PROJECT_DIR_NOT_FOUND), MsgIcon::Error, MsgButtons::Ok);
    // The caller must have set the compiler mark for this source through SetCompilerOutput
    // beforehand; a new driver starts with the mark at 1.
    const BuildJob job = JobOf(target, projectFolder, source, baseName, compilerOutput_, includes);
    OutputToolCommandLine(job.command, context_.output);

    // The chip's description for the record, as the derivative file beside the console
    // assembler has it: its address spaces, exclude and category texts.
    const AssemblerTarget description = AssemblerTargetOf(target);
    // The ranges point at the texts of `description` instead of copying them, so both must live
    // until RunBuildTool returns.
    std::vector<MemoryRange> ranges;
    for (const AssemblerRange& r : description.ranges)
        ranges.push_back(MemoryRange{nullptr, r.start, r.size, r.space.c_str()});
    // Linked only once the vector is complete, since growing it could move the elements and leave
    // earlier links dangling. Three ranges give 0 to 1 and 1 to 2, and the last keeps its null.
    // Writing i + 1 < size also holds for an empty vector, where size - 1 would wrap around.
    for (std::size_t i = 0; i + 1 < ranges.size(); ++i) ranges[i].next = &ranges[i + 1];

    DllEntryArgs record{};
    // The assembler fills the caller's counts directly; AssembleFile passes its last-run record
    // here and adds it to the totals afterwards.
    record.errors = &counts.errors;
    record.warnings = &counts.warnings;
    record.lines = &counts.statements;
    record.pass = &counts.pass;
    // A chip without ranges is passed as null rather than as a pointer to no element.
    record.ranges = ranges.empty() ? nullptr : ranges.data();
    record.exclude = description.exclude.c_str();
    record.category = description.category.c_str();

    const ToolCall call{ToolFamily::Assembler, context_.programFolder, toolhost::kAssemblerLibrary,
                        toolhost::kAssemblerEntry, toolhost::kAssemblerLibrary};
    return RunBuildTool(call, context_, job, record);
}

}  // namespace nwb
