// The file-open dialog the debug dialogs' "..." buttons show, as a face: the
// shell answers it with its file dialogs; tests script it.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nwb {

struct FilePickRequest {
    std::string title;
    std::string folder;  // where the dialog starts; empty: the current folder
    std::vector<std::pair<std::string, std::string>> filters;  // (text, ";"-separated patterns)
    std::string defaultExtension;  // without the dot
    bool mustExist = true;
};

class FilePicker {
public:
    virtual ~FilePicker() = default;
    // The chosen file's full path; none on Cancel.
    virtual std::optional<std::string> PickFile(const FilePickRequest& request) = 0;
};

}  // namespace nwb
