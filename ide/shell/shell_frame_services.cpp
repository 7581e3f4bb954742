#include "ide/shell/shell_frame_services.h"

#include "ide/project/mcu_database.h"

namespace nwb {

ShellFrameServices::ShellFrameServices(NrMcuDatabase& database, CHIPINFO& chip, const NrFileTypeGroups& fileTypes,
                                       std::function<bool()> connected)
    : db_(database), chip_(chip), fileTypes_(fileTypes), connected_(std::move(connected)) {
    productVersion = kProductVersion;
}

void ShellFrameServices::TargetChanged(const TARGETINFO& target) {
    // The database reports its own failures; the record keeps what it answered.
    try {
        db_.GetChipInfo(chip_, target.chipId, target.familyName);
    } catch (...) {
    }
}

}  // namespace nwb
