// The shell's small dialogs as the plain frame commands use them: the file
// dialogs with their own OK caption (open, add files with "&Add All", add
// new), the folder picker and the modeless progress dialog. The Qt shell
// implements them; tests script them.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nwb {

// One filter entry of a file dialog: the text shown and its ";"-separated patterns.
struct FileFilter {
    std::string description;
    std::string patterns;
};

// The three file dialogs the frame remembers (filter index and folder each).
enum FileDialogSlot : int { kFileDlgOpen = 0, kFileDlgAddFiles = 1, kFileDlgAddNew = 2 };
inline constexpr int kFileDlgCount = 3;

struct FILE_DLG_STATUS {
    int filterIndex = 0;
    std::string folder;
};

// What a file dialog shows.
struct FileDialogRequest {
    std::string title;
    std::string folder;      // starting folder; empty: the current folder
    int filterIndex = 0;     // 0-based index into filters
    std::vector<FileFilter> filters;
    std::string defaultExtension;  // without the dot
    std::string okText;            // empty keeps the dialog's own caption
    bool multiSelect = false;
    bool mustExist = true;   // false: a name that does not exist may be typed (Add New)
    bool addAll = false;     // the "&Add All" button (Add Files)
    bool save = false;       // a save dialog: asks before replacing a file
    std::string initialName;  // the name the dialog starts with
};

// What an accepted file dialog answers. `picked` is the picked-file list:
// entry 0 the folder, then the chosen names without folder (with "&Add All"
// sub-folder names too).
struct FileDialogResult {
    std::vector<std::string> picked;
    int filterIndex = 0;
    const std::string& Folder() const { return picked.front(); }
};

// What the folder picker shows; an empty title shows "Open".
struct FolderRequest {
    std::string caption;
    std::string root;
    std::string initialFolder;
    std::string title;
};

class ShellDialogs {
public:
    virtual ~ShellDialogs() = default;
    // A file dialog; none when it was cancelled.
    virtual std::optional<FileDialogResult> ShowFileDialog(const FileDialogRequest& request) = 0;
    // The folder picker: the chosen folder's full path, none on Cancel.
    virtual std::optional<std::string> BrowseFolder(const FolderRequest& request) = 0;
};

// No dialogs: every dialog is cancelled (headless runs without a script).
class NoShellDialogs final : public ShellDialogs {
public:
    std::optional<FileDialogResult> ShowFileDialog(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> BrowseFolder(const FolderRequest&) override { return std::nullopt; }
};

}  // namespace nwb
