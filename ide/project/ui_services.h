// What the plain IDE libraries ask of the user interface: message boxes,
// questions, the save-file dialog, the file-read-error dialog and combo boxes.
// The Qt front end implements them; tests record them.
#pragma once
#include <memory>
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
// A modeless progress dialog: a caption, a status text, a bar and a Cancel
// button. SetPos and CheckCancelButton let pending messages run.
class ProgressDialog {
public:
    virtual ~ProgressDialog() = default;
    virtual void SetRange(int lower, int upper) { (void)lower, (void)upper; }
    virtual void SetStatus(const std::string& text) { (void)text; }
    virtual void SetPos(int pos) { (void)pos; }
    // True once the user pressed Cancel.
    virtual bool CheckCancelButton() { return false; }
    virtual void EnableCancel(bool on) { (void)on; }
};

// Beep kinds of MessageBeep.
inline constexpr unsigned kBeepOk = 0x00;
inline constexpr unsigned kBeepError = 0x10;
inline constexpr unsigned kBeepWarning = 0x30;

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

    // Transfers: a progress dialog owned by the main window (a silent one by
    // default), a beep, the status bar's first pane and its progress display.
    virtual std::unique_ptr<ProgressDialog> CreateProgressDialog(const std::string& caption) {
        (void)caption;
        return std::make_unique<ProgressDialog>();
    }
    virtual void MessageBeep(unsigned kind) { (void)kind; }
    virtual void SetStatusText(const std::string& text) { (void)text; }
    virtual void BeginStatusProgress(const std::string& caption, int range) { (void)caption, (void)range; }
    virtual void SetStatusProgress(int pos) { (void)pos; }
    virtual void EndStatusProgress() {}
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
