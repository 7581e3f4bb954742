/*
 * Answers the editor questions that need only the frame's document list, by path, for use where no
 * source editor is attached.
 */
#include "ide/shell/document_marks.h"

namespace nwb {

// The frame returns the documents left unsaved, so an empty list is success, also when nothing was
// modified.
bool DocumentMarks::SaveModifiedDocuments() { return frame_.SaveModifiedDocuments().empty(); }

std::optional<std::string> DocumentMarks::ActiveDocumentPath() {
    std::string path;
    frame_.GetActiveDocumentPath(path);
    if (path.empty()) return std::nullopt;
    return path;
}

std::vector<std::string> DocumentMarks::OpenDocumentPaths() {
    std::vector<std::string> out;
    DocumentList& documents = frame_.Documents();
    for (int i = 0; i < documents.Count(); ++i) out.push_back(documents.PathAt(i));
    return out;
}

// The frame takes a path it may change; the copy keeps the caller's intact.
bool DocumentMarks::OpenSourceFile(const std::string& path) {
    std::string opened = path;
    return frame_.OpenSourceFile(opened);
}

}  // namespace nwb
