// The librarian driver's options and its run.
#include <sys/stat.h>

#include <cstdio>

#include "ide/build/archiver_driver.h"
#include "ide/build/build_paths.h"
#include "ide/build/build_record.h"
#include "ide/build/tool_calls.h"
#include "ide/res/strings.h"
#include "toolhost/dllentryargs.h"

namespace nwb {
namespace {

constexpr const char* kObjectExtension = ".o";
constexpr const char* kEntrySuffix = "dllentry";
constexpr const char* kSharedLibraryExtension = ".so";

// Follows links, so a link to a folder counts as one. Any failure of stat, a missing path
// included, answers false.
bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Letters work one way: each sets its option and none puts it back, so the state before the parse
// decides what a missing letter means. From RestoreDefaults' verbose 1, a stored "q" gives 0 and a
// list without it leaves 1. Only the first character is looked at; an unknown letter or an empty
// token clears `success`.
void NrNorvaneArchiver::ParseOption(int* success, int*, const char* token) {
    switch (token[0]) {
    case 'q': options_.verbose = 0; break;
    case 's': options_.symbolIndex = 1; break;
    case 't': options_.listContents = 1; break;
    default: *success = 0; break;
    }
}

// The inverse of ParseOption, with one entry for each switch. The quiet switch is stored when
// verbose is 0, so the options of SetDefaults give a list holding just "-q". The member list is
// cleared first, so repeated calls do not pile up entries.
OptionList NrNorvaneArchiver::BuildOptionList() {
    optionList_.clear();
    if (options_.symbolIndex) optionList_.push_back("-s");
    if (options_.listContents) optionList_.push_back("-t");
    if (options_.verbose == 0) optionList_.push_back("-q");
    return optionList_;
}

// State here means the counts alone: the options travel through CopyOptions, and the page and the
// changed mark stay as they are.
void NrNorvaneArchiver::CopyState(const NrNorvaneArchiver& other) { counts_ = other.counts_; }

bool NrNorvaneArchiver::IsSameState(const NrNorvaneArchiver& o) const {
    return counts_.runErrors == o.counts_.runErrors && counts_.runWarnings == o.counts_.runWarnings &&
           counts_.errorsTotal == o.counts_.errorsTotal && counts_.warningsTotal == o.counts_.warningsTotal;
}

bool NrNorvaneArchiver::IsDifferentState(const NrNorvaneArchiver& o) const {
    return counts_.runErrors != o.counts_.runErrors && counts_.runWarnings != o.counts_.runWarnings &&
           counts_.errorsTotal != o.counts_.errorsTotal && counts_.warningsTotal != o.counts_.warningsTotal;
}

bool NrNorvaneArchiver::OptionsDiffer(const NrNorvaneArchiver& o) const {
    return options_.symbolIndex != o.options_.symbolIndex && options_.listContents != o.options_.listContents &&
           options_.verbose != o.options_.verbose;
}

// A source counts as the object its build leaves in the project folder: base name "a" in "/p/"
// gives "/p/a.o". An object listed in the project goes in under its own path, and other kinds of
// file are left out. The folder is joined without a separator, so it must already end in a slash.
std::vector<std::string> NrNorvaneArchiver::ObjectFiles(const std::string& projectFolder,
                                                        const std::list<NrSourceFileNode>& sources) {
    std::vector<std::string> objects;
    for (const NrSourceFileNode& node : sources) {
        const std::string ext = NrProject::PathExtension(node.path);
        if (IsSourceExtension(ext))
            objects.push_back(projectFolder + node.baseName + kObjectExtension);
        else if (IsObjectExtension(ext))
            objects.push_back(node.path);
    }
    return objects;
}

std::string NrNorvaneArchiver::ProgramPath(const TARGETINFO& target) const {
    // A librarian we ship has a console program beside its library that takes the same line;
    // another is named after its library.
    const char* console = toolhost::ConsoleProgramOf(NrProject::PathFileName(target.archiverLibrary));
    // A null from ConsoleProgramOf means a library it has no console program for. The program
    // folder is put in front as it stands, so it must end in a slash.
    return context_.programFolder + (console ? console : NrProject::PathBaseName(target.archiverLibrary));
}

// With the symbol index on and verbose 0 the line is: program, -a, -s, -q, library, objects. The
// listing option is absent because RunArchiver lists in a call of its own after the build. The
// vector is also part of the build record's job, so a change of switches or of their order makes
// an existing library out of date.
std::vector<std::string> NrNorvaneArchiver::BuildArguments(const std::string& program, const std::string& library,
                                                           const std::vector<std::string>& objects) const {
    std::vector<std::string> args{program, "-a"};
    if (options_.symbolIndex) args.push_back("-s");
    if (options_.verbose == 0) args.push_back("-q");
    args.push_back(library);
    args.insert(args.end(), objects.begin(), objects.end());
    return args;
}

void NrNorvaneArchiver::AddBuiltFiles(const NrProject& project, BuiltFiles& files) {
    const std::string library = NrProject::LibraryFile(project.GetProjectFolder(), project.GetProjectName());
    // The library goes first and its record's path is derived from it, the same library path that
    // RunArchiver builds.
    files.push_back({library, BuiltFileKind::Library});
    files.push_back({BuildRecordPath(library), BuiltFileKind::BuildRecord});
}

bool NrNorvaneArchiver::OutputCommandChanged(const TARGETINFO& target, const std::string& projectFolder,
                                             const std::string& projectName,
                                             const std::list<NrSourceFileNode>& sources) {
    // Without a librarian the build cannot run: it says so.
    if (target.archiverLibrary.empty()) return true;
    const std::string library = NrProject::LibraryFile(projectFolder, projectName);
    const std::vector<std::string> objects = ObjectFiles(projectFolder, sources);
    // Must be put together exactly as RunArchiver does it: same output, same objects, same
    // arguments. If the two drift apart, a library just built would never match its record and
    // would be rebuilt every time.
    const BuildJob now{{library},
                       objects,
                       BuildArguments(ProgramPath(target), library, objects)};
    return CheckBuildRecord(now) != BuildRecordState::Current;
}

bool NrNorvaneArchiver::BuildLibrary(const TARGETINFO& target, const std::string& projectFolder,
                                     const std::string& projectName, const std::list<NrSourceFileNode>& sources) {
    // The run's counts start from zero and are added to the totals afterwards, whether the run
    // succeeded or not. With 3 errors in the totals, a run with 2 leaves 5; a run refused before
    // the librarian starts counts as 1.
    counts_.runErrors = 0;
    counts_.runWarnings = 0;
    const bool ok = RunArchiver(target, projectFolder, projectName, sources);
    counts_.errorsTotal += counts_.runErrors;
    counts_.warningsTotal += counts_.runWarnings;
    return ok;
}

bool NrNorvaneArchiver::RunArchiver(const TARGETINFO& target, const std::string& projectFolder,
                                    const std::string& projectName, const std::list<NrSourceFileNode>& sources) {
    if (target.archiverLibrary.empty()) {
        // Set by hand, as no tool runs to count it; BuildLibrary then carries the refusal into the
        // totals.
        counts_.runErrors = 1;
        context_.ui.MessageBox(res::LoadString(res::IDS_LIBRARY_CANNOT_BE_BUILT) + "" +
                                    res::LoadString(res::IDS_NO_ARCHIVER_SUPPORT),
                                MsgIcon::None, MsgButtons::Ok);
        return false;
    }
    // The objects are named with the folder, so the run needs no current folder.
    if (!isFolder(projectFolder)) {
        context_.ui.MessageBox(res::LoadString(res::IDS_PROJECT_DIR_NOT_FOUND), MsgIcon::Error, MsgButtons::Ok);
        counts_.runErrors = 1;
        return false;
    }
    const std::string base = NrProject::PathBaseName(target.archiverLibrary);
    const std::string library = NrProject::LibraryFile(projectFolder, projectName);
    const std::vector<std::string> objects = ObjectFiles(projectFolder, sources);
    const BuildJob job{{library}, objects, BuildArguments(ProgramPath(target), library, objects)};
    OutputToolCommandLine(job.command, context_.output);

    // Both names come from the library's base name: base "foo" loads "foo.so" and calls its entry
    // "foodllentry". A librarian has to follow this naming to be found.
    const ToolCall call{ToolFamily::Archiver, context_.programFolder, base + kSharedLibraryExtension,
                        base + kEntrySuffix, target.archiverLibrary};
    DllEntryArgs record{};
    // The tool writes straight into this driver's counts. The line and pass pointers stay null
    // because the driver keeps no such counters.
    record.errors = &counts_.runErrors;
    record.warnings = &counts_.runWarnings;
    record.lines = nullptr;
    record.pass = nullptr;
    // The library is removed before the run, so that it is written anew.
    const bool ok = RunBuildTool(call, context_, job, record);
    // The listing is a second call into the same library, made only after a successful build. It
    // reuses the record, so its errors and warnings arrive in the same counts, and it is always
    // quiet, whatever the verbose option says.
    if (ok && options_.listContents) {
        // The listing's own result does not change the build's.
        const std::vector<std::string> list{job.command.front(), "-t", "-q", library};
        if (!CallToolLibrary(call, context_, list, record) && counts_.runErrors > 0) return false;
    }
    return ok;
}

}  // namespace nwb
