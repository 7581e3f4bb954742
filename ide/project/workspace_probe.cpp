/*
 * Tries a workspace file out by reading it into a throwaway project, and turns the outcome into a
 * reason text or none. The path is first opened on its own, so that system errors and empty files
 * get their own texts before the reader runs.
 */
#include "ide/project/workspace_probe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ide/project/frame_services.h"
#include "ide/project/mcu_database.h"
#include "ide/project/project.h"
#include "platform/regular_file.h"

namespace nwb {
namespace {

// Every question answered as leaving things be: No keeps a moved project
// where it is read (nothing is written), OK closes a message.
class QuietUi final : public NullUiServices {
public:
    MsgAnswer MessageBox(const std::string&, MsgIcon, MsgButtons buttons) override {
        return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::No;
    }
};

}  // namespace

std::optional<std::string> WorkspaceUnreadableReason(const std::string& path, NrMcuDatabase& database,
                                                     int32_t formatVersion, int32_t lastCompatible) {
    platform::InputError why = platform::InputError::None;
    const int fd = platform::OpenRegularFile(path, &why);
    if (fd < 0) {
        // Taken before anything else runs, since a later call may overwrite errno.
        const int error = errno;
        return std::string(why == platform::InputError::NotRegular ? kWorkspaceNotRegularText : std::strerror(error));
    }
    struct stat st {};
    const bool empty = ::fstat(fd, &st) == 0 && st.st_size == 0;
    ::close(fd);
    if (empty) return std::string(kWorkspaceEmptyText);

    PlainFrameServices services(&database);
    services.versions[0] = formatVersion;
    services.versions[1] = lastCompatible;
    NullToolDrivers drivers;
    QuietUi ui;
    NrProject project(database, services, drivers, ui);
    int answer;
    // An exception counts as a failed read, so the caller gets a reason and no throw.
    try {
        answer = project.ReadWorkspace(path, false);
    } catch (...) {
        answer = -1;
    }
    // Only 1 means a project was read; 0 and -1 both end in the no-project text.
    if (answer == 1) return std::nullopt;
    return std::string(kWorkspaceNoProjectText);
}

}  // namespace nwb
