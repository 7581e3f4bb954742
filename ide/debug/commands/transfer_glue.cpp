// The group's side of the transfer link: the transfer side's operations as the session start,
// reset, connect and project close call them, and what the group reads of the project for the
// transfer side (TransferHost).
#include <stdexcept>

#include "ide/debug/commands/debug_commands.h"
#include "ide/debug/load_file_names.h"
#include "ide/project/project.h"

namespace nwb {

SessionTransfers& NrDebugCommands::Transfers() {
    // The owner installs the transfer side with the group; a command before that is a wiring
    // fault of the program.
    if (transfers_ == nullptr) throw std::logic_error("the debug command group has no transfer side");
    return *transfers_;
}

void NrDebugCommands::ResetOtpState() {
    otp_ = false;
    resetGo_ = false;
    Transfers().ResetOtpSettings();
}

std::string NrDebugCommands::ProjectLoadFile() {
    NrProject* project = Project();
    if (project == nullptr) return {};
    return project->GetProjectFolder() + project->GetProjectName() + project->GetLoadFileExtension();
}

std::vector<std::string> NrDebugCommands::ProjectDataFiles(const std::string& loadFile) {
    NrProject* project = Project();
    if (project == nullptr) return {};
    return DataFilesBeside(project->GetTarget().familyId, loadFile);
}

std::string NrDebugCommands::TargetChip() {
    NrProject* project = Project();
    return project != nullptr ? project->GetTarget().chipId : std::string();
}

std::string NrDebugCommands::FamilyName() {
    NrProject* project = Project();
    return project != nullptr ? project->GetTarget().familyName : std::string();
}

int NrDebugCommands::ProjectType() {
    NrProject* project = Project();
    return project != nullptr ? project->GetProjectType() : kProjectApp;
}

}  // namespace nwb
