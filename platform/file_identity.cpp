// The system's file identities: the resolved path and stat(2)'s numbers.
#include "platform/file_identity.h"

#include <sys/stat.h>
#include <cstdlib>
#include <memory>

namespace platform {
namespace {

class SystemIdentities final : public FileIdentities {
public:
    std::optional<FileIdentity> identify(const std::string& path) const override {
        // Held so that a refused allocation below does not lose it.
        const std::unique_ptr<char, decltype(&std::free)> full(::realpath(path.c_str(), nullptr), &std::free);
        if (full == nullptr) return std::nullopt;
        FileIdentity id;
        id.path = full.get();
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
