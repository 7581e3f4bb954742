/*
 * Supplies shared bodies for the project queries that the header declares pure, so an implementing
 * class must still override them but can call these by qualified name. Without a project the
 * strings are empty and the type is kProjectApp.
 */
#include "ide/debug/commands/transfer_host.h"

#include "ide/project/project.h"

namespace nwb {

bool TransferHost::IsProjectOpen() { return Project() != nullptr; }

std::string TransferHost::ProjectLoadFile() {
    NrProject* project = Project();
    if (project == nullptr) return {};
    // No separator is added between the parts.
    return project->GetProjectFolder() + project->GetProjectName() + project->GetLoadFileExtension();
}

std::string TransferHost::TargetChip() {
    NrProject* project = Project();
    return project != nullptr ? project->GetTarget().chipId : std::string();
}

std::string TransferHost::FamilyName() {
    NrProject* project = Project();
    return project != nullptr ? project->GetTarget().familyName : std::string();
}

int TransferHost::ProjectType() {
    NrProject* project = Project();
    return project != nullptr ? project->GetProjectType() : kProjectApp;
}

}  // namespace nwb
