// What the plain IDE libraries ask of the user interface: message boxes,
// questions, the save-file dialog, the file-read-error dialog and combo boxes.
// The Qt front end implements them; tests record them.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nwb {

enum class MsgIcon { None, Error, Warning, Information, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Cancel, Yes, No };

// A save-file dialog: title, starting folder, filters as (description, pattern)
// pairs, default extension; hide read-only, path must exist, overwrite prompt.
struct SaveFileRequest {
    std::string title;
    std::string folder;
    std::vector<std::pair<std::string, std::string>> filters;
    std::string defaultExtension;
};

class UiServices {
public:
    virtual ~UiServices() = default;
    virtual MsgAnswer MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) = 0;
    // The chosen path, or none when the dialog was cancelled.
    virtual std::optional<std::string> SaveFileDialog(const SaveFileRequest&) { return std::nullopt; }
    // The modal dialog that lists files which could not be read.
    virtual void ShowFileReadError(const std::string& text) { MessageBox(text, MsgIcon::Warning, MsgButtons::Ok); }
    // The system sound of a message-box kind.
    virtual void Beep(MsgIcon) {}
    // The busy cursor, counted: shown while more begins than ends ran.
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
};

// A drop-down list of texts with at most one selected entry.
class ComboBox {
public:
    static constexpr int kNone = -1;  // no entry / no selection

    virtual ~ComboBox() = default;
    virtual void ResetContent() = 0;
    virtual int AddString(const std::string& text) = 0;  // index of the new entry
    virtual int GetCount() const = 0;
    virtual std::string GetText(int index) const = 0;  // index within 0..GetCount()-1
    virtual void SetCurSel(int index) = 0;             // kNone when index is out of range
    virtual int GetCurSel() const = 0;
};

}  // namespace nwb
