// One compile of one source by the family's compiler library, and the
// list of switches the installed compiler accepts.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "ide/build/build_paths.h"
#include "ide/build/build_record.h"
#include "ide/build/compiler_driver.h"
#include "ide/settings/compiler_text.h"
#include "ide/build/tool_calls.h"
#include "ide/project/text_lines.h"
#include "ide/project/project.h"
#include "ide/res/strings.h"
#include "platform/regular_file.h"
#include "platform/gcc12_warnings.h"

namespace nwb {

namespace {

constexpr const char* kLibraryExtension = ".so";
// Joined to the library's base name to form the entry point's name, so a library stored as
// "abc.dll" is entered at "abcdllentry".
constexpr const char* kEntrySuffix = "dllentry";
constexpr const char* kSwitchesSection = "[SWITCHES]";
constexpr const char* kSectionEnd = "#end";
constexpr const char* kSwitchKey = "SW";
// Far above any settings file; the rest of a longer one is not read.
constexpr std::uint64_t kMaxSwitchConfigBytes = 16u << 20;
// Of the switch file: a line's characters, a switch value's.
constexpr std::size_t kMaxSwitchLine = 4095;
constexpr std::size_t kMaxSwitchValue = 511;

// The file name after the last "/" or "\".
std::string fileNameOf(const std::string& path) {
    // Both separators count because a stored path may use either. A path that ends in a separator
    // gives an empty name, which ReadSwitchConfig tests for.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only the last extension goes: "bin/abc.v2.dll" gives "abc.v2". The folder is cut first, so a dot
// in a folder name does no harm.
std::string baseNameOf(const std::string& path) {
    const std::string name = fileNameOf(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The error_code form does not throw: a path that cannot be examined counts as absent, and so does
// a folder.
bool fileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// The match is exact, and ReadSwitchConfig stores each switch with its leading dash, so `item`
// needs the dash too.
bool NrNorvaneCompiler::IsSupported(const std::string& item) const {
    return std::find(supported_.begin(), supported_.end(), item) != supported_.end();
}

// Only the base name of the stored library matters; its folder and extension are replaced, so
// "x\abc.dll" is looked for as "abc.so". The tool chain's bin folder is tried first, then the
// program folder, which is returned even if the library is not there either.
NrNorvaneCompiler::CompilerLocation NrNorvaneCompiler::LocateCompiler(const std::string& compilerLibrary) const {
    const std::string base = baseNameOf(compilerLibrary);
    CompilerLocation where;
    where.library = base + kLibraryExtension;
    if (!toolchainFolder_.empty()) {
        const std::string bin = JoinPath(toolchainFolder_, "bin");
        if (fileExists(JoinPath(bin, where.library))) {
            where.folder = bin;
            where.program = JoinPath(bin, base);
            where.includeOption = "-I" + JoinPath(toolchainFolder_, "include");
            return where;
        }
    }
    // Beside the program, with the include folder beside it too.
    where.folder = context_.programFolder;
    where.program = JoinPath(context_.programFolder, base);
    // A library found in neither place leaves the include option empty, and CommandOf then passes
    // none.
    if (fileExists(JoinPath(context_.programFolder, where.library)))
        where.includeOption = "-I" + JoinPath(context_.programFolder, "include");
    return where;
}

int NrNorvaneCompiler::CompileFile(const TARGETINFO& target, const std::string& projectFolder,
                                   const std::string& source, const std::string& baseName,
                                   const SourceOptions& options, const std::vector<APPSINFO>& applications,
                                   const std::vector<std::string>& includes) {
    // The run counters start at zero for each source, since the totals below add them up; a count
    // left from the source before would be added twice.
    runErrors_ = 0;
    runWarnings_ = 0;
    runThird_ = 0;
    runFourth_ = 0;
    // The four counters are pointers of one type, so the compiler would not notice two of them
    // swapped: the order is fourth, errors, warnings, third.
    const int result = RunCompiler(target, projectFolder, source, baseName, options, &runFourth_, &runErrors_,
                                   &runWarnings_, &runThird_, applications, includes);
    // This also runs after a compile that could not start: RunCompiler sets the error count to 1
    // then, so the total shows the failure. The fourth counter has no total.
    errorTotal_ += runErrors_;
    warningTotal_ += runWarnings_;
    thirdTotal_ += runThird_;
    return result;
}

// RunCompiler runs this command and OutputRecordOf compares it with the record on disk. Both must
// get it from here, or an unchanged source would look changed.
NrNorvaneCompiler::CompileCommand NrNorvaneCompiler::CommandOf(const TARGETINFO& target,
                                                               const std::string& projectFolder,
                                                               const std::string& source, const std::string& baseName,
                                                               const SourceOptions& options) {
    CompileCommand command;
    command.where = LocateCompiler(target.compilerLibrary);
    OptionList& args = command.args;
    args.push_back(command.where.program);
    // The deltas only borrow the file's two lists, and either pointer is null when the file has no
    // such list. The family's override merges them with the project's switches and appends the
    // result after the program name.
    GetFinalSwitchList(args, FileSwitchDeltas{options.ccAdd.get(), options.ccSub.get()}, source);
    if (!command.where.includeOption.empty()) args.push_back(command.where.includeOption);
    command.output = OutputOf(projectFolder, baseName);
    args.push_back("-o" + command.output);
    args.push_back(source);
    return command;
}

// The one place that names the output, shared by the command and by AddBuiltFiles, so that the
// files listed are those a compile writes.
std::string NrNorvaneCompiler::OutputOf(const std::string& projectFolder, const std::string& baseName) {
    return WithTrailingSlash(projectFolder) + baseName + kCompilerOutputExtension;
}

// Lists what compiles of this project would write, by name only: nothing here looks at whether the
// files exist.
void NrNorvaneCompiler::AddBuiltFiles(const NrProject& project, BuiltFiles& files) {
    const std::string& folder = project.GetProjectFolder();
    for (const NrSourceFileNode& node : project.GetSourceFileNodes()) {
        if (!IsSourceExtension(NrProject::PathExtension(node.path))) continue;
        // The same test as in OutputRecordOf: a source whose steps include no compile has neither
        // an output nor a record of one.
        if (!StepsOf(node.path, node.baseName, folder, project.GetTarget().alwaysCallC != 0).compile) continue;
        const std::string output = OutputOf(folder, node.baseName);
        files.push_back({output, BuiltFileKind::CompilerOutput});
        files.push_back({BuildRecordPath(output), BuiltFileKind::BuildRecord});
    }
}

// NotKept means that the file has no compile to record. Otherwise the answer is Current only if
// the record matches the job that would run now, so a changed switch is noticed as well as a
// changed source.
OutputRecord NrNorvaneCompiler::OutputRecordOf(const TARGETINFO& target, const std::string& projectFolder,
                                               const NrSourceFileNode& node) {
    if (!IsSourceExtension(NrProject::PathExtension(node.path))) return OutputRecord::NotKept;
    if (!StepsOf(node.path, node.baseName, projectFolder, target.alwaysCallC != 0).compile)
        return OutputRecord::NotKept;
    // Without a compiler library the compile cannot run: the build says so.
    if (target.compilerLibrary.empty()) return OutputRecord::Changed;
    const CompileCommand now = CommandOf(target, projectFolder, node.path, node.baseName, node.options);
    return CheckBuildRecord(now.Job(projectFolder, node.path, node.includes)) == BuildRecordState::Current ? OutputRecord::Current
                                                                                            : OutputRecord::Changed;
}

int NrNorvaneCompiler::RunCompiler(const TARGETINFO& target, const std::string& projectFolder,
                                   const std::string& source, const std::string& baseName,
                                   const SourceOptions& options, int32_t* fourth, int32_t* errors, int32_t* warnings,
                                   int32_t* third, const std::vector<APPSINFO>&,
                                   const std::vector<std::string>& includes) {
    if (target.compilerLibrary.empty()) {
        *errors = 1;
        context_.ui.MessageBox(res::LoadString(res::IDS_CANNOT_COMPILE_FILE) + " " + source +
                                    res::LoadString(res::IDS_COMPILER_NOT_FOUND),
                                MsgIcon::None, MsgButtons::Ok);
        // The result 0 goes with the error count of 1 set above, so the caller sees the failure in
        // both.
        return 0;
    }
    // Stored relative paths are the project folder's.
    if (::chdir(projectFolder.c_str()) != 0) {
        context_.ui.MessageBox(res::LoadString(res::IDS_PROJECT_DIR_NOT_FOUND), MsgIcon::Error, MsgButtons::Ok);
        *errors = 1;
        return 0;
    }
    // Built only once the folder change has succeeded. That change holds for the whole process and
    // is not undone here.
    const CompileCommand command = CommandOf(target, projectFolder, source, baseName, options);
    OutputToolCommandLine(command.args, context_.output);

    // The braces zero every field, so those not set below do not hold stray values. The four set
    // here point at the caller's counters, which the tool fills directly.
    DllEntryArgs record{};
    record.errors = errors;
    record.warnings = warnings;
    record.lines = third;
    record.pass = fourth;
    const ToolCall call{ToolFamily::Compiler, command.where.folder, command.where.library,
                        baseNameOf(target.compilerLibrary) + kEntrySuffix, target.compilerLibrary};
    return RunBuildTool(call, context_, command.Job(projectFolder, source, includes), record) ? 1 : 0;
}

void NrNorvaneCompiler::ReadSwitchConfig(const std::string& settingsPath) {
    // Cleared before any early return, so a target without a readable settings file has an empty
    // list and not the switches of the target before.
    supported_.clear();
    const std::string name = fileNameOf(settingsPath);
    // No settings file for the target: no switch list (not the program folder itself).
    if (name.empty()) return;
    std::string path;
    if (!toolchainFolder_.empty()) path = JoinPath(JoinPath(toolchainFolder_, "config"), name);
    // The tool chain's own copy in "config" wins; the program folder's copy serves when there is
    // no tool chain or it lacks the file.
    if (path.empty() || !fileExists(path)) path = JoinPath(context_.programFolder, name);
    platform::RegularFileStream in(path, kMaxSwitchConfigBytes);
    if (!in.is_open()) return;
    bool inSection = false;
    // A longer line comes in pieces of kMaxSwitchLine characters, each read as a line.
    for (std::string line; text::ReadLinePiece(in, line, kMaxSwitchLine);) {
        // The marker may stand anywhere in the line, and the marker line itself is never read for
        // switches.
        if (line.find(kSwitchesSection) != std::string::npos) {
            inSection = true;
            continue;
        }
        if (!inSection) continue;
        if (line.find(kSectionEnd) != std::string::npos) {
            inSection = false;  // a later section adds its switches too
            continue;
        }
        const std::size_t equals = line.find('=');
        // The key is also looked for in the whole line, so "SW1=-a" and "SW2=-b" both count,
        // whatever the number after the key.
        if (line.find(kSwitchKey) == std::string::npos || equals == std::string::npos) continue;
        const std::string value = ctext::Trim(line.substr(equals + 1));
        // A longer value is no list of switches the tool chain wrote: none of it is taken.
        if (value.size() > kMaxSwitchValue) continue;
        // Splits the value at its dashes. For "-Ob -W2" the first dash is at 0 and gives nothing,
        // the piece from 1 to 4 gives "-Ob" with its blank trimmed, and the rest gives "-W2". A
        // dash inside a switch would split it too.
        for (std::size_t start = 0; start <= value.size();) {
            std::size_t cut = value.find('-', start);
            // The last switch has no dash after it and runs to the end of the value; the next
            // start is then past the size and ends the loop.
            if (cut == std::string::npos) cut = value.size();
            // GCC 12 can warn wrongly of overlapping copies when a literal is joined to a
            // temporary string; the pair of macros silences that for this statement alone.
            NV_GCC12_IGNORE_BEGIN("-Wrestrict")
            if (cut > start) supported_.push_back(ctext::TrimRight("-" + value.substr(start, cut - start)));
            NV_GCC12_IGNORE_END
            start = cut + 1;
        }
    }
}

}  // namespace nwb
