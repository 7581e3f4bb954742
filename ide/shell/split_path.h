// A path split into drive, folder, file name and extension, and the frame's
// path rules. On this system a path "has a drive" when it is absolute: the
// drive is "/" and the folder follows it.
#pragma once
#include <string>

namespace nwb {

class CSplitPath {
public:
    CSplitPath() = default;
    explicit CSplitPath(const std::string& path) { Split(path); }

    void Split(const std::string& path);
    std::string MakePath() const { return drive_ + dir_ + fname_ + ext_; }

    void SetDrive(const std::string& drive) { drive_ = drive; }
    void SetDir(const std::string& dir) { dir_ = dir; }
    void SetFileName(const std::string& name) { fname_ = name; }
    void SetExtension(const std::string& ext) { ext_ = ext; }
    const std::string& GetDrive() const { return drive_; }
    const std::string& GetDir() const { return dir_; }
    const std::string& GetFileName() const { return fname_; }
    const std::string& GetExtension() const { return ext_; }  // with its dot

private:
    std::string drive_, dir_, fname_, ext_;
};

bool HasDrive(const std::string& path);
// A path without a drive gets `folder` put in front of it unchanged (no
// separator inserted); a path with one is left as it is.
void MakeAbsolutePath(std::string& path, const std::string& folder);
// name = folder + "/" + name, without the separator when the folder is empty
// or already ends in one.
void CombinePath(std::string& name, const std::string& folder);

}  // namespace nwb
