// The dialogs of the frame's Edit, Tools and Help commands as the plain
// commands use them: "Find In Files", the Options sheet and "Customize". The
// Qt shell implements them; tests script them.
#pragma once

namespace nwb {

class NrFindInFileDlgState;
class NrFileTypeGroups;

class ToolsDialogs {
public:
    virtual ~ToolsDialogs() = default;
    // "Find In Files" over its state (values in, values and result out on OK); true on OK.
    virtual bool RunFindInFiles(NrFindInFileDlgState& dialog) = 0;
    // The Options sheet: its pages read and write the profile themselves; the
    // groups are copied in, and back on OK. True on OK.
    virtual bool RunOptions(NrFileTypeGroups& groups) = 0;
    // "Customize": the toolbars shown and their buttons.
    virtual void RunCustomize() = 0;
};

}  // namespace nwb
