#include "ide/shell/project_own_files.h"

#include "ide/project/project.h"
#include "ide/project/project_paths.h"
#include "ide/shell/source_document.h"
#include "ide/views/debug_window_set.h"

namespace nwb {
namespace {

constexpr const char* kObjectExtension = ".o";

}  // namespace

std::vector<OwnFile> ProjectOwnFiles(const NrProject& project, bool hexOutput, bool bothOutputs) {
    const std::string& workspace = project.GetWorkspacePath();
    std::vector<OwnFile> files = {{workspace, kOwnWorkspaceRole}, {LayoutFilePath(workspace), kOwnLayoutRole}};
    const char* outputRole = project.GetProjectType() == kProjectLib ? kOwnLibraryRole : kOwnLoadFileRole;
    for (std::string& output : project.OutputFiles(hexOutput, bothOutputs))
        files.push_back({std::move(output), outputRole});
    // A built source's object lies in the project folder under the source's base name.
    for (const auto& source : project.GetFileSettings())
        if (ppath::IsBuiltSource(source.path))
            files.push_back({project.GetProjectFolder() + ppath::BaseName(source.path) + kObjectExtension, kOwnObjectRole});
    return files;
}

std::optional<std::string> OwnFileRole(const std::vector<OwnFile>& files, const std::string& path) {
    for (const OwnFile& file : files)
        if (IsSameFile(path, file.path)) return std::string(file.role);
    return std::nullopt;
}

}  // namespace nwb
