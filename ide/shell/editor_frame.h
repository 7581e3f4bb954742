// What the source windows use of the main frame: its window (for the caret pane's text), the
// caret pane's position form, and the document check on disk that a window runs itself when it
// takes the focus. The frame implements it; the editor sees nothing else of the frame.
#pragma once

#include "ide/shell/frame_window.h"

namespace nwb {

class EditorFrame {
public:
    virtual ~EditorFrame() = default;
    // The frame's window; null before it has one.
    virtual FrameWindow* Window() = 0;
    // The caret pane: the caret's line and column; `show` false empties it.
    virtual void SetCaretPositionPane(int column, int line, bool show) = 0;
    // Set around a window's own check, so that the frame's focus check skips.
    virtual void SetFocusCheckSuppressed(bool on) = 0;
    // Asks about every document changed on disk and reopens the ones the user wants reloaded.
    virtual void CheckDocumentsOnDisk() = 0;
};

}  // namespace nwb
