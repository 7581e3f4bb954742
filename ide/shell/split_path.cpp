/*
 * Cuts a path at its last slash and at the last dot of the name, so MakePath can join the pieces
 * again: "/a/b.tar.gz" becomes "/", "a/", "b.tar" and ".gz".
 */
#include "ide/shell/split_path.h"

#include "platform/gcc12_warnings.h"

namespace nwb {

void CSplitPath::Split(const std::string& path) {
    drive_.clear();
    std::string rest = path;
    if (HasDrive(rest)) {
        NV_GCC12_IGNORE_BEGIN("-Wrestrict")
        drive_ = "/";
        NV_GCC12_IGNORE_END
        rest.erase(0, 1);
    }
    size_t slash = rest.rfind('/');
    dir_ = slash == std::string::npos ? "" : rest.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? rest : rest.substr(slash + 1);
    // A name whose only dot comes first, such as ".rc", becomes all extension with an empty file
    // name.
    size_t dot = name.rfind('.');
    fname_ = dot == std::string::npos ? name : name.substr(0, dot);
    ext_ = dot == std::string::npos ? "" : name.substr(dot);
}

bool HasDrive(const std::string& path) { return !path.empty() && path[0] == '/'; }

void MakeAbsolutePath(std::string& path, const std::string& folder) {
    if (!HasDrive(path)) path = folder + path;
}

void CombinePath(std::string& name, const std::string& folder) {
    if (folder.empty()) return;
    name = folder + (folder.back() == '/' ? "" : "/") + name;
}

}  // namespace nwb
