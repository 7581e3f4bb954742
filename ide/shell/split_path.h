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
    std::string MakePath() const { return m_drive + m_dir + m_fname + m_ext; }

    void SetDrive(const std::string& drive) { m_drive = drive; }
    void SetDir(const std::string& dir) { m_dir = dir; }
    void SetFileName(const std::string& name) { m_fname = name; }
    void SetExtension(const std::string& ext) { m_ext = ext; }
    const std::string& GetDrive() const { return m_drive; }
    const std::string& GetDir() const { return m_dir; }
    const std::string& GetFileName() const { return m_fname; }
    const std::string& GetExtension() const { return m_ext; }  // with its dot

private:
    std::string m_drive, m_dir, m_fname, m_ext;
};

bool HasDrive(const std::string& path);
// A path without a drive gets `folder` put in front of it unchanged (no
// separator inserted); a path with one is left as it is.
void MakeAbsolutePath(std::string& path, const std::string& folder);
// name = folder + "/" + name, without the separator when the folder is empty
// or already ends in one.
void CombinePath(std::string& name, const std::string& folder);

}  // namespace nwb
