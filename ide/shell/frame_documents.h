// What the editor face and the project bar use of the main frame: its
// documents (list, save, open, the active one's path), the project folder
// with paths made absolute against it, and message boxes. The frame
// implements it; they see nothing else of the frame.
#pragma once
#include <string>
#include <vector>

#include "ide/project/ui_services.h"
#include "ide/shell/frame_window.h"

namespace nwb {

class FrameDocuments {
public:
    virtual ~FrameDocuments() = default;
    virtual DocumentList& Documents() = 0;
    // Saves every modified document; answers those whose edits stay unsaved
    // (the user cancelled, or the write failed: then why).
    virtual std::vector<UnsavedDocument> SaveModifiedDocuments() = 0;
    // Opens a source file; `path` comes back as opened.
    virtual bool OpenSourceFile(std::string& path) = 0;
    virtual void GetActiveDocumentPath(std::string& path) const = 0;
    virtual std::string GetProjectFolder() const = 0;
    // Drive-less paths against the project folder.
    virtual void MakeAbsolutePath(std::string& path) const = 0;
    virtual UiServices& GetUi() = 0;
};

}  // namespace nwb
