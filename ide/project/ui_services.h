// What the plain IDE libraries ask of the user interface: message boxes,
// questions, the save-file dialog, the file-read-error dialog and combo boxes.
// The Qt front end implements them; tests record them.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nwb {

enum class MsgIcon { None, Error, Warning, Information, Question };
// ReloadWriteOverSaveAsCancel: the question before a save over a file that
// another program changed (keep theirs and reload, write over, save under
// another name, or cancel). ReloadWriteOverCancel: the same question for a
// file that has no other name to go to (the project's own file).
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, ReloadWriteOverSaveAsCancel, ReloadWriteOverCancel };
enum class MsgAnswer { Ok, Cancel, Yes, No, Reload, WriteOver, SaveAs };

// A save-file dialog: title, starting folder, filters as (description, pattern)
// pairs, default extension; hide read-only, path must exist, overwrite prompt.
// The modeless progress dialog of downloads, uploads and fills: a caption, a
// status text, a bar and a Cancel button. It disables its owner while it
// exists, and its position calls and CheckCancelButton let pending events
// through (only Cancel is reachable meanwhile).
class ProgressDialog {
public:
    virtual ~ProgressDialog() = default;
    virtual void SetStatus(const std::string& text) = 0;
    virtual void SetRange(int lower, int upper) = 0;
    virtual void SetStep(int step) = 0;
    virtual int SetPos(int pos) = 0;       // the previous position
    virtual int OffsetPos(int delta) = 0;  // the previous position
    virtual int StepIt() = 0;              // the previous position
    // Whether the user pressed Cancel; the call clears the flag.
    virtual bool CheckCancelButton() = 0;
    virtual void EnableCancel(bool on) = 0;
};

// A progress dialog nobody sees, for tests and front ends without windows:
// it keeps only the position its callers may read back.
class NullProgressDialog : public ProgressDialog {
public:
    void SetStatus(const std::string&) override {}
    void SetRange(int, int) override {}
    void SetStep(int step) override { step_ = step; }
    int SetPos(int pos) override { return std::exchange(pos_, pos); }
    int OffsetPos(int delta) override { return std::exchange(pos_, pos_ + delta); }
    int StepIt() override { return std::exchange(pos_, pos_ + step_); }
    bool CheckCancelButton() override { return false; }
    void EnableCancel(bool) override {}

private:
    int pos_ = 0;
    int step_ = 10;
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

// A font as the font dialog shows and answers it: face, size in points,
// weight (400 normal, 700 bold) and italic.
struct FontChoice {
    std::string face;
    int pointSize = 9;
    int weight = 400;
    bool italic = false;
    bool operator==(const FontChoice&) const = default;
};

class UiServices {
public:
    virtual ~UiServices() = default;
    virtual MsgAnswer MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) = 0;
    // The chosen path, or none when the dialog was cancelled.
    virtual std::optional<std::string> SaveFileDialog(const SaveFileRequest& request) = 0;
    // The modal dialog that lists files which could not be read.
    virtual void ShowFileReadError(const std::string& text) = 0;

    // Transfers: a progress dialog owned by the main window, a beep, the
    // status bar's first pane and its progress display.
    virtual std::unique_ptr<ProgressDialog> CreateProgressDialog(const std::string& caption) = 0;
    virtual void MessageBeep(unsigned kind) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void BeginStatusProgress(const std::string& caption, int range) = 0;
    virtual void SetStatusProgress(int pos) = 0;
    virtual void EndStatusProgress() = 0;
    // The busy cursor, counted: shown while more begins than ends ran.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // The font dialog, offering fixed-pitch fonts only; none on Cancel.
    virtual std::optional<FontChoice> ChooseFont(const FontChoice& initial) = 0;
    // The colour dialog (red in the low byte, then green, blue); none on Cancel.
    virtual std::optional<uint32_t> ChooseColour(uint32_t initial) = 0;
};

// The busy cursor for as long as the object lives (however the scope is left).
class WaitCursor {
public:
    explicit WaitCursor(UiServices& ui) : ui_(ui) { ui_.BeginWaitCursor(); }
    ~WaitCursor() { ui_.EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    UiServices& ui_;
};

// Every member but the message box answered silently (no file chosen, the
// file-read errors as a warning box, a progress dialog nobody sees), for tests
// and tools that only script the boxes.
class NullUiServices : public UiServices {
public:
    std::optional<std::string> SaveFileDialog(const SaveFileRequest&) override { return std::nullopt; }
    void ShowFileReadError(const std::string& text) override { MessageBox(text, MsgIcon::Warning, MsgButtons::Ok); }
    std::unique_ptr<ProgressDialog> CreateProgressDialog(const std::string&) override {
        return std::make_unique<NullProgressDialog>();
    }
    void MessageBeep(unsigned) override {}
    void SetStatusText(const std::string&) override {}
    void BeginStatusProgress(const std::string&, int) override {}
    void SetStatusProgress(int) override {}
    void EndStatusProgress() override {}
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    std::optional<FontChoice> ChooseFont(const FontChoice&) override { return std::nullopt; }
    std::optional<uint32_t> ChooseColour(uint32_t) override { return std::nullopt; }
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
