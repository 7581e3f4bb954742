// The editor's colouring: a QSyntaxHighlighter that asks the document's
// NrISECEdit for the comment, quote and keyword spans of each line. A block's
// state is the comment walk's state at the start of the next line, so an edit
// colours further lines only while that state keeps changing.
#pragma once
#include <QSyntaxHighlighter>

#include "ide/shell/source_buffer.h"

namespace nwb::qt {

class SourceHighlighter : public QSyntaxHighlighter {
public:
    SourceHighlighter(QTextDocument* document, NrISECEdit& edit);

protected:
    void highlightBlock(const QString& text) override;

private:
    NrISECEdit& edit_;
    bool rehighlightPending_ = false;
    std::vector<int> position_;  // reused: the shown index of each byte of a line
};

}  // namespace nwb::qt
