// The folder picker: the toolkit's file dialog in folder mode. A subclass
// may refuse folders (SelChanged) and show a status line for the selection.
#pragma once
#include <string>

class QWidget;

namespace nwb::qt {

class CDirDialog {
public:
    CDirDialog() = default;
    virtual ~CDirDialog() = default;

    // True when a folder was chosen; its full path is then in `folder`.
    bool DoBrowse(QWidget* owner);
    // Called whenever the selection changes; the answer enables OK. With
    // `statusText` set, `status` is shown below the folders.
    virtual bool SelChanged(const std::string& path, std::string& status);

    // Trailing blanks, then one trailing "/" or "\", come off.
    static std::string TrimInitialFolder(std::string folder);

    std::string caption;        // the window's caption when not empty
    std::string folder;         // the result
    std::string root;           // when not empty: where browsing starts without an initial folder; must exist
    std::string initialFolder;  // when not empty: the folder selected at the start
    std::string title;          // the text above the folders; "Open" when empty
    int imageIndex = -1;        // no system image list here: stays -1
    bool statusText = false;
};

}  // namespace nwb::qt
