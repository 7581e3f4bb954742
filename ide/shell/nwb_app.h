// CNwbApp: the application's start-up and shut-down logic, free of any
// window: the editor profile defaults written at every start, the recent
// project and file lists, and the command-line rule. The Qt program runs
// these steps around its main window.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ide/shell/frame_window.h"
#include "ide/shell/settings_write_failures.h"
#include "platform/profile_store.h"

namespace nwb {

// A most-recently-used list kept in one profile section, entries named by a
// "%d" format numbered from 1, newest first.
class RecentFileList {
public:
    RecentFileList(std::string section, std::string entryFormat, size_t size);
    void Load(const platform::ProfileStore& profile);
    void Save(platform::ProfileEdit& profile) const;
    // Puts the path at the top (moving it when present), dropping the oldest beyond the size.
    void Add(const std::string& path);
    void Remove(size_t index);
    const std::vector<std::string>& Entries() const { return entries_; }

private:
    std::string EntryName(size_t index) const;
    std::string section_, format_;
    size_t size_;
    std::vector<std::string> entries_;
};

// What the command line asks for: one path, a project (".nws") or a source.
struct StartRequest {
    std::string path;
    bool project;
};
// argv[1..] joined with blanks is the one path; a leading double quote drops
// the first and the last character; no extension gets ".nws"; a relative path
// is taken against `startFolder`. Nothing when the line is empty.
std::optional<StartRequest> InterpretCommandLine(const std::vector<std::string>& args, const std::string& startFolder);

// The editor sections' values written at every start (the user's "Chroma"
// and "TreatHFileAsASM" choices survive).
void WriteEditorDefaults(platform::ProfileStore& profile);

class CNwbApp {
public:
    static constexpr size_t kRecentCount = 4;
    static constexpr int kExitFatal = 255;  // string 31 was shown

    explicit CNwbApp(platform::ProfileStore& profile);

    // Start-up steps 5 to 7: editor defaults, the recent-file list, the recent-project list.
    void InitProfile();
    // Saves the recent lists; the program's exit status. A profile that
    // cannot be written joins `failures` (when given), to be said at exit.
    int ExitInstance(SettingsWriteFailures* failures = nullptr);

    void LoadProjectMruList(size_t size);
    void SaveProjectMruList();
    void AddToRecentProjectList(const std::string& path);
    RecentFileList* GetRecentProjects() { return projects_.get(); }
    RecentFileList& GetRecentFiles() { return files_; }

    // A user-driven open: the document joins the recent files when it opened.
    bool OpenDocumentFileAddMRU(DocumentList& documents, const std::string& path);
    // Recent-file entry `id` (57616 up): opened and moved to the top, or removed when it cannot be opened.
    bool OnOpenRecentFile(unsigned id, DocumentList& documents);
    // Recent-project entry `id` (65501 up): its absolute path to the project opener; the
    // entry stays when the open fails.
    bool OnOpenRecentProject(unsigned id, const std::function<bool(const std::string&)>& openProject);

    const std::string& GetSearchText() const { return searchText_; }
    void SetSearchText(const std::string& text) { searchText_ = text; }

private:
    platform::ProfileStore& profile_;
    std::unique_ptr<RecentFileList> projects_;
    RecentFileList files_;
    std::string searchText_;
};

}  // namespace nwb
