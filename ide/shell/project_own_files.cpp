/*
 * Pairs the open project's own paths with fixed role texts and looks a path up among them. The
 * list is built afresh by each ProjectOwnFiles call, so a caller that holds on to one searches the
 * build outputs as they were named at that moment.
 */
#include "ide/shell/project_own_files.h"

#include "ide/project/project.h"
#include "ide/shell/source_document.h"
#include "ide/views/debug_window_set.h"

namespace nwb {
namespace {

struct RoleRow {
    BuiltFileKind kind;
    const char* role;
};
constexpr RoleRow kRoles[] = {
    {BuiltFileKind::Object, kOwnObjectRole},         {BuiltFileKind::CompilerOutput, kOwnCompilerOutputRole},
    {BuiltFileKind::Listing, kOwnListingRole},       {BuiltFileKind::CommandFile, kOwnCommandFileRole},
    {BuiltFileKind::BuildRecord, kOwnBuildRecordRole}, {BuiltFileKind::MapFile, kOwnMapFileRole},
    {BuiltFileKind::SymbolFile, kOwnSymbolFileRole}, {BuiltFileKind::LoadFile, kOwnLoadFileRole},
    {BuiltFileKind::Library, kOwnLibraryRole},
};

}  // namespace

const char* BuiltFileRole(BuiltFileKind kind) {
    for (const RoleRow& row : kRoles)
        if (row.kind == kind) return row.role;
    // A kind with no row above gets the general wording instead of null, which OwnFileRole could
    // not turn into a string.
    return kOwnBuiltFileRole;
}

std::vector<OwnFile> ProjectOwnFiles(NrProject& project) {
    const std::string& workspace = project.GetWorkspacePath();
    // These two go in first because OwnFileRole returns the first match.
    std::vector<OwnFile> files = {{workspace, kOwnWorkspaceRole}, {LayoutFilePath(workspace), kOwnLayoutRole}};
    for (BuiltFile& built : project.NextBuildFiles()) files.push_back({std::move(built.path), BuiltFileRole(built.kind)});
    return files;
}

std::optional<std::string> OwnFileRole(const std::vector<OwnFile>& files, const std::string& path) {
    for (const OwnFile& file : files)
        if (IsSameFile(path, file.path)) return std::string(file.role);
    return std::nullopt;
}

}  // namespace nwb
