#include "ide/shell/shell_frame_services.h"

#include "ide/project/mcu_database.h"

namespace nwb {

ShellFrameServices::ShellFrameServices(NrMcuDatabase& database, CHIPINFO& chip, const NrFileTypeGroups& fileTypes,
                                       std::function<bool()> connected)
    : m_db(database), m_chip(chip), m_fileTypes(fileTypes), m_connected(std::move(connected)) {
    productVersion = kProductVersion;
}

void ShellFrameServices::TargetChanged(const TARGETINFO& target) {
    // The database reports its own failures; the record keeps what it answered.
    try {
        m_db.GetChipInfo(m_chip, target.chipId, target.familyName);
    } catch (...) {
    }
}

}  // namespace nwb
