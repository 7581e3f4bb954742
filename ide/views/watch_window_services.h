// What the debugger windows ask of the frame beyond their own data: the
// watch lists' evaluation and assignment, the watch variables' reading and
// writing, where a call-stack line leads, opening a source at a line, a
// message box, and the shared watch column widths. The frame implements it; tests fake it.
#pragma once
#include <optional>
#include <string>

#include "ide/views/call_stack_text.h"
#include "ide/views/watch_tree.h"
#include "ide/views/watch_variables.h"

namespace nwb {

inline constexpr const char* kFailedReadingFile = "Failed reading file";

class WatchWindowServices : public WatchEvaluator, public WatchVariableSource {
public:
    // The file opened in the source editor with the caret on the line (from 1); false when it
    // could not be opened.
    virtual bool OpenSourceAt(const std::string& file, int line) = 0;
    // The file and line call-stack line `index` (its text `line`) names: the position its text
    // gives after the line marker; where the debug target lists the code itself (the Xtensa
    // simulator), the target's reading of its line of the last call stack. None: no position.
    virtual std::optional<StackLinePosition> CallStackLinePosition(int index, const std::string& line) = 0;
    // A message box with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // The two column widths every watch list shares.
    virtual int WatchColumnWidth(int column) = 0;
    virtual void SetWatchColumnWidth(int column, int width) = 0;
};

}  // namespace nwb
