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

    bool IsConnected() const override { return connected_(); }
    int32_t HasWebSupport() const override { return chip_.WebSupport; }
    bool HasInitialSettings() const override { return chip_.InitialSetting != 0; }
    bool IsKnownFileType(const std::string& path) const override { return fileTypes_.IsKnownFileType(path); }
    void TargetChanged(const TARGETINFO& target) override;

private:
    NrMcuDatabase& db_;
    CHIPINFO& chip_;
    const NrFileTypeGroups& fileTypes_;
    std::function<bool()> connected_;
};

}  // namespace nwb
