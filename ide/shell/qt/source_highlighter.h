// The editor's colouring: asks the document's NrISECEdit for the comment,
// quote and keyword spans of each line, lazily. A line is coloured when a
// view is about to show it; the comment walk's state at the end of every
// line (which decides where the next one starts) is computed up to the line
// asked for, and, once lines have been shown, for the rest of the text in
// short slices while the program is idle. An edit makes its own lines and the states after it stale; the
// walk stops early where a line's end state comes out as before, so only a
// key that opens or closes a block comment reaches further, and then only
// the shown lines are coloured at once.
#pragma once
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <vector>

#include "ide/shell/source_buffer.h"

class QTextBlock;
class QTextDocument;

namespace nwb::qt {

class SourceHighlighter : public QObject {
public:
    SourceHighlighter(QTextDocument* document, NrISECEdit& edit);

    // Colours the blocks first..last (0-based, inclusive) where they are stale.
    void ColourBlocks(int first, int last);
    // Every block (before printing).
    void ColourAll() { ColourBlocks(0, BlockCount() - 1); }
    // Everything again: the settings or the comment pairs changed.
    void rehighlight();
    // Asked to repaint the views when the slices found a coloured line stale.
    std::function<void()> onStale;
    // The number of blocks whose end state is known (the slices reach the end).
    int StatesKnown() const { return statesValid_; }
    // The blocks coloured now (a test reads it).
    bool IsColoured(int block) const;

private:
    int BlockCount() const { return static_cast<int>(endState_.size()); }
    void OnContentsChange(int position, int removed, int added);
    // Makes the end states of blocks 0..block-1 known; answers block's start state.
    uint32_t StartState(int block);
    // The end state of a line from its start state.
    uint32_t EndState(uint32_t start, const QTextBlock& block);
    const std::string& Bytes(const QTextBlock& block);
    void ColourBlock(const QTextBlock& block, uint32_t start);
    // One idle slice of the walk.
    void Slice();
    void Schedule();

    QTextDocument* document_;
    NrISECEdit& edit_;
    std::vector<uint32_t> endState_;       // the walk's state at the end of each block
    std::vector<int64_t> colouredWith_;    // the start state its colours were made from; -1 none
    int statesValid_ = 0;                  // end states of blocks below this are right
    // After an edit: blocks tailFrom_..tailTo_-1 kept their states from before
    // it, right again once the walk meets a line whose end state did not change.
    int tailFrom_ = 0, tailTo_ = 0;
    bool colouring_ = false;               // our own format changes, not edits
    bool shown_ = false;                   // lines were asked for: the idle slices may run
    bool staleShown_ = false;
    QTimer slice_;
    std::vector<int> position_;
    std::string bytes_;
};

}  // namespace nwb::qt
