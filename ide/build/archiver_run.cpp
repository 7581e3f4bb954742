// The librarian driver's options and its run.
#include <sys/stat.h>

#include <cstdio>

#include "ide/build/archiver_driver.h"
#include "ide/build/build_paths.h"
#include "ide/build/tool_calls.h"
#include "ide/res/strings.h"

namespace nwb {
namespace {

constexpr const char* kLibraryExtension = ".lib";
constexpr const char* kObjectExtension = ".o";
constexpr const char* kEntrySuffix = "dllentry";
constexpr const char* kSharedLibraryExtension = ".so";

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void NrNorvaneArchiver::ParseOption(int* success, int*, const char* token) {
    switch (token[0]) {
    case 'q': m_options.verbose = 0; break;
    case 's': m_options.symbolIndex = 1; break;
    case 't': m_options.listContents = 1; break;
    default: *success = 0; break;
    }
}

OptionList NrNorvaneArchiver::BuildOptionList() {
    m_optionList.clear();
    if (m_options.symbolIndex) m_optionList.push_back("-s");
    if (m_options.listContents) m_optionList.push_back("-t");
    if (m_options.verbose == 0) m_optionList.push_back("-q");
    return m_optionList;
}

void NrNorvaneArchiver::CopyState(const NrNorvaneArchiver& other) { m_counts = other.m_counts; }

bool NrNorvaneArchiver::IsSameState(const NrNorvaneArchiver& o) const {
    return m_counts.runErrors == o.m_counts.runErrors && m_counts.runWarnings == o.m_counts.runWarnings &&
           m_counts.errorsTotal == o.m_counts.errorsTotal && m_counts.warningsTotal == o.m_counts.warningsTotal;
}

bool NrNorvaneArchiver::IsDifferentState(const NrNorvaneArchiver& o) const {
    return m_counts.runErrors != o.m_counts.runErrors && m_counts.runWarnings != o.m_counts.runWarnings &&
           m_counts.errorsTotal != o.m_counts.errorsTotal && m_counts.warningsTotal != o.m_counts.warningsTotal;
}

bool NrNorvaneArchiver::OptionsDiffer(const NrNorvaneArchiver& o) const {
    return m_options.symbolIndex != o.m_options.symbolIndex && m_options.listContents != o.m_options.listContents &&
           m_options.verbose != o.m_options.verbose;
}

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

std::vector<std::string> NrNorvaneArchiver::BuildArguments(const std::string& program, const std::string& library,
                                                           const std::vector<std::string>& objects) const {
    std::vector<std::string> args{program, "-a"};
    if (m_options.symbolIndex) args.push_back("-s");
    if (m_options.verbose == 0) args.push_back("-q");
    args.push_back(library);
    args.insert(args.end(), objects.begin(), objects.end());
    return args;
}

bool NrNorvaneArchiver::BuildLibrary(const TARGETINFO& target, const std::string& projectFolder,
                                     const std::string& projectName, const std::list<NrSourceFileNode>& sources) {
    m_counts.runErrors = 0;
    m_counts.runWarnings = 0;
    const bool ok = RunArchiver(target, projectFolder, projectName, sources);
    m_counts.errorsTotal += m_counts.runErrors;
    m_counts.warningsTotal += m_counts.runWarnings;
    return ok;
}

bool NrNorvaneArchiver::RunArchiver(const TARGETINFO& target, const std::string& projectFolder,
                                    const std::string& projectName, const std::list<NrSourceFileNode>& sources) {
    if (target.archiverLibrary.empty()) {
        m_counts.runErrors = 1;
        m_context.ui.MessageBox(res::LoadString(res::IDS_LIBRARY_CANNOT_BE_BUILT) + "" +
                                    res::LoadString(res::IDS_NO_ARCHIVER_SUPPORT),
                                MsgIcon::None, MsgButtons::Ok);
        return false;
    }
    // The objects are named with the folder, so the run needs no current folder.
    if (!isFolder(projectFolder)) {
        m_context.ui.MessageBox(res::LoadString(res::IDS_PROJECT_DIR_NOT_FOUND), MsgIcon::Error, MsgButtons::Ok);
        m_counts.runErrors = 1;
        return false;
    }
    const std::vector<std::string> objects = ObjectFiles(projectFolder, sources);
    const std::string base = NrProject::PathBaseName(target.archiverLibrary);
    const std::string program = m_context.programFolder + base;
    const std::string library = projectFolder + projectName + kLibraryExtension;
    std::vector<std::string> args = BuildArguments(program, library, objects);
    std::remove(library.c_str());
    OutputToolCommandLine(args, m_context.output);

    const ToolCall call{ToolFamily::Archiver, m_context.programFolder, base + kSharedLibraryExtension,
                        base + kEntrySuffix, target.archiverLibrary};
    DllEntryArgs record{};
    record.errors = &m_counts.runErrors;
    record.warnings = &m_counts.runWarnings;
    record.lines = nullptr;
    record.pass = nullptr;
    const bool ok = CallToolLibrary(call, m_context, args, record);
    if (ok && m_options.listContents) {
        // The listing's own result does not change the build's.
        const std::vector<std::string> list{program, "-t", "-q", library};
        if (!CallToolLibrary(call, m_context, list, record) && m_counts.runErrors > 0) return false;
    }
    return ok;
}

}  // namespace nwb
