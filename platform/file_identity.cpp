// The system's file identities: the resolved path and stat(2)'s numbers.
#include "platform/file_identity.h"

#include <sys/stat.h>
#include <cstdlib>

namespace platform {
namespace {

class SystemIdentities final : public FileIdentities {
public:
    std::optional<FileIdentity> identify(const std::string& path) const override {
        char* full = ::realpath(path.c_str(), nullptr);
        if (full == nullptr) return std::nullopt;
        FileIdentity id;
        id.path = full;
        std::free(full);
        struct stat st;
        if (::stat(id.path.c_str(), &st) != 0) return std::nullopt;
        id.device = static_cast<unsigned long long>(st.st_dev);
        id.inode = static_cast<unsigned long long>(st.st_ino);
        return id;
    }
};

const SystemIdentities kSystem;
const FileIdentities* g_inUse = &kSystem;

}  // namespace

const FileIdentities& fileIdentities() { return *g_inUse; }

void setFileIdentities(const FileIdentities* identities) { g_inUse = identities != nullptr ? identities : &kSystem; }

}  // namespace platform
