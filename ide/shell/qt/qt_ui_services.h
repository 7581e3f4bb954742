// The plain libraries' user interface in Qt: message boxes (a box asked from
// a worker thread is shown by the UI thread while the worker waits), the
// save-file dialog, "File Reading Errors", the progress dialog of transfers,
// the beep, the status bar's text and progress, and the wait cursor.
#pragma once
#include <QPointer>
#include <QString>

#include "ide/project/ui_services.h"

class QMainWindow;

namespace nwb {
class FrameWindow;
}

namespace nwb::qt {

class QtUiServices : public UiServices {
public:
    // The main window whose status bar the status members write (none: they write nothing).
    void AttachWindow(QMainWindow* window, FrameWindow* frameWindow);

    MsgAnswer MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) override;
    std::optional<std::string> SaveFileDialog(const SaveFileRequest& request) override;
    // "File Reading Errors" with the list of files the reader could not open.
    void ShowFileReadError(const std::string& text) override;
    std::unique_ptr<ProgressDialog> CreateProgressDialog(const std::string& caption) override;
    void MessageBeep(unsigned kind) override;
    void SetStatusText(const std::string& text) override;
    void BeginStatusProgress(const std::string& caption, int range) override;
    void SetStatusProgress(int pos) override;
    void EndStatusProgress() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    std::optional<FontChoice> ChooseFont(const FontChoice& initial) override;
    std::optional<uint32_t> ChooseColour(uint32_t initial) override;

    // The save dialog's object name, for tests that drive it.
    static constexpr const char* kSaveDialogName = "SaveFileDialog";
    static constexpr const char* kFontDialogName = "FontDialog";
    static constexpr const char* kColourDialogName = "ColourDialog";

private:
    QPointer<QMainWindow> window_;
    FrameWindow* frameWindow_ = nullptr;
};

}  // namespace nwb::qt
