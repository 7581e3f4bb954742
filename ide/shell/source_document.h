// CNwbDoc: one open source file. It owns the text buffer and the line marks
// every view of the file shares, chooses the editor profile section from the
// file's extension, records the file's stamp for the change check, and saves
// with its own rules: a file another program changed since it was read or
// last written is not written over without asking, the read-only check, the
// Save As prompt with the C and assembly filters, and the default extension. Free of any window: the
// views and the prompts reach it through hooks and UiServices.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ide/shell/document_stamp.h"
#include "ide/shell/source_buffer.h"

namespace platform {
class ProfileStore;
}

namespace nwb {

class ShellDialogs;
class UiServices;

// Bits of a line's state.
inline constexpr uint8_t kLineBreakpoint = 0x08;
inline constexpr uint8_t kLinePositionMarker = 0x10;
inline constexpr uint8_t kLineCurrentStatement = 0x20;

// The document template's strings.
inline constexpr const char* kDefaultExtension = ".asm";
inline constexpr const char* kReadOnlySaveText = "\n\nThis file is read-only. You must save to a different filename.";
inline constexpr const char* kSaveChangesQuestion = "Save changes to %s?";
inline constexpr const char* kSaveAsTitle = "Save As";
// A save refused because an edited line holds a character the file's
// encoding (one byte per character) cannot hold; %d is the 1-based line.
inline constexpr const char* kCannotHoldCharacterText =
    "\n\nLine %d holds a character that this file cannot hold: it was read one byte per character. "
    "The file was not saved.";
// The Save As filters, in order; the second one appends ".c".
inline constexpr int kCFilterIndex = 1;
// A save under another name refused over a file the open project keeps as its
// own: "<path>" kSaveOverProjectFileFormat with what the file is for %s.
inline constexpr const char* kSaveOverProjectFileFormat =
    "\n\nThis is %s. A source saved over it would destroy it: the file was not saved. Choose another name.";

// Which profile section a path opens with, and whether it is assembly
// (-1: keep the buffer's flag).
struct LanguageChoice {
    const char* section;
    int assembly;
};
LanguageChoice ChooseLanguage(const std::string& path, const platform::ProfileStore& profile);

// Whether two paths name one file however they are spelled ("./", "..", a
// link): the same file on disk; when either does not exist yet, the same
// real folder (links and ".." resolved as far as the path exists) and name.
bool IsSameFile(const std::string& a, const std::string& b);

class CNwbDoc {
public:
    CNwbDoc(platform::ProfileStore& profile, UiServices& ui, ShellDialogs& dialogs, std::string programFolder);

    NrISECEdit& GetEdit() { return edit_; }
    const NrISECEdit& GetEdit() const { return edit_; }
    const std::string& GetPathName() const { return path_; }
    const std::string& GetTitle() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }
    const std::string& GetFileName() const { return fileName_; }
    const std::string& GetSection() const { return section_; }
    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified) {
        modified_ = modified;
        if (modifiedChanged) modifiedChanged(modified);
    }
    // One state byte per line, shared by the views (SyncLineStateCount keeps the length).
    std::vector<uint8_t>& LineStates() { return lineStates_; }
    int SyncLineStateCount(int lineCount);

    void SetPathName(const std::string& path, bool addToMru);
    bool OnNewDocument();
    bool OnOpenDocument(const std::string& path);
    bool OnSaveDocument(const std::string& path);
    // The save-modified question: false when the user cancelled (or a save failed).
    bool SaveModified();
    // True when the text was written, or when the user chose to keep the
    // file another program changed and the document now shows it.
    bool DoSave(const std::string& path, bool replace);
    bool PromptFileName(std::string& name);
    // Whether the file differs from the one seen at the last open, save or
    // check (size, time later or earlier, or identity); the new one is seen.
    bool IsChangedOnDisk();
    void OnFileSave();
    void OnFileSaveAs();
    // Reads the settings of the path's file kind into the buffer.
    void SelectLanguage(const std::string& path);

    // ---- hooks of the owner and the views ----
    // Copies the views' text into the buffer before a write; answers the
    // first 1-based line holding a character the file cannot hold (0: none),
    // and then leaves the buffer as it was.
    std::function<int()> beforeWrite;
    // Redraws every view (the language or the file changed).
    std::function<void()> updateAllViews;
    // The modified flag changed (the views' text follows it).
    std::function<void(bool)> modifiedChanged;
    // A Save As adds the new name to the recent files.
    std::function<void(const std::string&)> addToRecent;
    // Reads the file again into the document and its views (the user kept
    // the file another program wrote); false when it could not be read.
    std::function<bool()> reloadFromDisk;
    // What the open project uses the file at a path as (its workspace, layout,
    // or a file its next build writes), none when nothing: a save under another
    // name never writes over such a file.
    std::function<std::optional<std::string>(const std::string&)> projectFileRole;

    // The file as it was read or last written (none when it could not be examined).
    const std::optional<DocumentStamp>& WrittenStamp() const { return written_; }
    // Why the last save asked for wrote nothing: its file could not be written (the system's
    // words) or its text cannot be held; empty when it was saved or the user chose not to.
    const std::string& SaveFailure() const { return saveFailure_; }

private:
    // What the user chose before a save over a file that is not the one read or last written.
    enum class WriteOverChoice { Write, Reloaded, SaveAs, Cancel };
    WriteOverChoice CheckBeforeWriteOver();
    void RecordStamp(const std::string& path);
    std::string ErrorText(int code) const;

    platform::ProfileStore& profile_;
    UiServices& ui_;
    ShellDialogs& dialogs_;
    std::string programFolder_;
    // The file as read or last written, which a save may write over; and as
    // last seen by the change check, which asks once per change.
    std::optional<DocumentStamp> written_;
    std::optional<DocumentStamp> seen_;
    NrISECEdit edit_;
    std::string fileName_;
    std::string path_;
    std::string title_;
    std::string section_ = kDefaultFilesSection;
    std::vector<uint8_t> lineStates_;
    bool modified_ = false;
    bool addToRecentFlag_ = false;  // set while Save As runs
    bool saving_ = false;           // set while a save asks and writes
    std::string saveFailure_;
};

}  // namespace nwb
