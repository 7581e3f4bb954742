// What the project model asks of the main frame, answered from the frame's
// own members: the chip record (which a workspace's target refreshes), the
// file-type groups, the connected flag and the project-format versions.
#pragma once
#include <functional>
#include <string>

#include "ide/project/frame_services.h"
#include "ide/shell/file_type_groups.h"

namespace nwb {

// The version text the workspace writer records.
inline constexpr const char* kProductVersion = "1.0.0.1";

class ShellFrameServices final : public PlainFrameServices {
public:
    ShellFrameServices(NrMcuDatabase& database, CHIPINFO& chip, const NrFileTypeGroups& fileTypes,
                       std::function<bool()> connected);

    bool IsConnected() const override { return m_connected(); }
    int32_t HasWebSupport() const override { return m_chip.WebSupport; }
    bool HasInitialSettings() const override { return m_chip.InitialSetting != 0; }
    bool IsKnownFileType(const std::string& path) const override { return m_fileTypes.IsKnownFileType(path); }
    void TargetChanged(const TARGETINFO& target) override;

private:
    NrMcuDatabase& m_db;
    CHIPINFO& m_chip;
    const NrFileTypeGroups& m_fileTypes;
    std::function<bool()> m_connected;
};

}  // namespace nwb
