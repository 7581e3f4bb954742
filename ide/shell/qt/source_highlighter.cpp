/*
 * Colours the lines of a text document on demand and carries the comment state from line to line.
 * Two arrays run parallel to the blocks: endState_ holds the state after each block, colouredWith_
 * the start state its colours were made from, and a block is coloured again when that differs from
 * the end state before it. ColourBlocks and the idle Slice both advance the walk through
 * StartState. OnContentsChange must keep the arrays as long as the document, because BlockCount
 * counts their entries and not the document's blocks.
 */
#include "ide/shell/qt/source_highlighter.h"

#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace nwb::qt {
namespace {

// One idle slice walks at most this long, so input and painting wait no longer.
constexpr qint64 kSliceNs = 4'000'000;
// Lines walked between looks at the clock.
constexpr int kSliceStep = 128;

// The view points into the string's buffer and is good only while the string lives. Bytes passes a
// temporary, which lasts just until its call is done.
std::u16string_view Utf16Of(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

}  // namespace

SourceHighlighter::SourceHighlighter(QTextDocument* document, NrISECEdit& edit)
    : QObject(document), document_(document), edit_(edit) {
    const auto count = static_cast<size_t>(document_->blockCount());
    endState_.assign(count, 0);
    colouredWith_.assign(count, -1);
    // Each slice asks for the next through Schedule; the interval of 0 lets the event loop handle
    // waiting events in between.
    slice_.setSingleShot(true);
    slice_.setInterval(0);
    connect(&slice_, &QTimer::timeout, this, [this] { Slice(); });
    connect(document_, &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) { OnContentsChange(position, removed, added); });
    // A "COMMENT x" line makes a new pair: every line is coloured again, once,
    // after the colouring that found it.
    edit_.onNewCommentPair = [this] { QTimer::singleShot(0, this, [this] { rehighlight(); }); };
}

bool SourceHighlighter::IsColoured(int block) const {
    return block >= 0 && block < BlockCount() && colouredWith_[static_cast<size_t>(block)] >= 0;
}

void SourceHighlighter::Schedule() {
    // Does nothing before the first lines are shown, after the walk has reached the end or while a
    // slice is waiting, so it can be called after any change.
    if (shown_ && statesValid_ < BlockCount() && !slice_.isActive()) slice_.start();
}

void SourceHighlighter::rehighlight() {
    std::fill(colouredWith_.begin(), colouredWith_.end(), -1);
    // The old values stay in endState_, but with no valid states and no tail none is used before
    // the walk has written it again.
    statesValid_ = 0;
    tailFrom_ = tailTo_ = 0;
    Schedule();
    if (onStale) onStale();
}

void SourceHighlighter::OnContentsChange(int position, int removed, int added) {
    if (colouring_ || (removed == 0 && added == 0)) return;
    const int oldCount = BlockCount();
    const int newCount = document_->blockCount();
    const int first = std::max(document_->findBlock(position).blockNumber(), 0);
    const QTextBlock lastBlock = document_->findBlock(position + added);
    const int lastNew = lastBlock.isValid() ? lastBlock.blockNumber() : newCount - 1;
    const int delta = newCount - oldCount;
    const int lastOld = lastNew - delta;
    if (first >= oldCount || lastOld < first - 1) {
        // Nothing this walk can follow block by block: start again.
        endState_.assign(static_cast<size_t>(newCount), 0);
        colouredWith_.assign(static_cast<size_t>(newCount), -1);
        statesValid_ = tailFrom_ = tailTo_ = 0;
        Schedule();
        return;
    }
    // The first edited block keeps its entry; new or removed entries come right after it.
    const auto at = static_cast<ptrdiff_t>(first) + 1;
    if (delta > 0) {
        endState_.insert(endState_.begin() + at, static_cast<size_t>(delta), 0);
        colouredWith_.insert(colouredWith_.begin() + at, static_cast<size_t>(delta), -1);
    } else if (delta < 0) {
        endState_.erase(endState_.begin() + at, endState_.begin() + at - delta);
        colouredWith_.erase(colouredWith_.begin() + at, colouredWith_.begin() + at - delta);
    }
    for (int i = first; i <= lastNew && i < newCount; ++i) colouredWith_[static_cast<size_t>(i)] = -1;
    // The blocks after the edit keep their states from before it.
    if (tailTo_ > 0) {
        if (first >= tailTo_) {
        } else if (lastOld < tailFrom_) {
            // An edit wholly before the tail only shifts it. One that touches the tail cuts it off
            // at the edit, and one behind it changes nothing.
            tailFrom_ = std::max(tailFrom_ + delta, lastNew + 1);
            tailTo_ += delta;
        } else {
            tailTo_ = first;
        }
    }
    if (statesValid_ > first) {
        // With 10 blocks all known, Enter in block 3 gives first 3, lastNew 4, delta 1 and lastOld
        // 3. The tail becomes 5 to 10 (tailTo_ 11), and the walk goes back to block 3.
        if (statesValid_ > lastOld + 1) {
            tailFrom_ = lastNew + 1;
            tailTo_ = statesValid_ + delta;
        }
        statesValid_ = first;
    }
    // An empty tail is kept as 0, 0, because tailTo_ > 0 is the test for having one.
    if (tailTo_ <= tailFrom_) tailFrom_ = tailTo_ = 0;
    Schedule();
}

// The result is the member bytes_, overwritten by the next call. position_ is filled along with it
// and belongs to the same line.
const std::string& SourceHighlighter::Bytes(const QTextBlock& block) {
    bytes_ = edit_.Shown().ColourBytes(Utf16Of(block.text()), position_);
    return bytes_;
}

uint32_t SourceHighlighter::EndState(uint32_t start, const QTextBlock& block) {
    return edit_.IsColouring() ? edit_.NextCommentState(start, Bytes(block)) : 0u;
}

uint32_t SourceHighlighter::StartState(int block) {
    block = std::min(block, BlockCount());
    if (statesValid_ < block) {
        QTextBlock b = document_->findBlockByNumber(statesValid_);
        for (int i = statesValid_; i < block && b.isValid(); ++i, b = b.next()) {
            const uint32_t start = i ? endState_[static_cast<size_t>(i - 1)] : 0u;
            const uint32_t end = EndState(start, b);
            const bool same = endState_[static_cast<size_t>(i)] == end;
            endState_[static_cast<size_t>(i)] = end;
            statesValid_ = i + 1;
            // A line of the kept tail whose end came out as before: the rest of the tail holds.
            if (same && i >= tailFrom_ && i < tailTo_) {
                // The text of the tail is unchanged and each state follows from the one before, so
                // one equal end state proves the rest. The walk can skip to tailTo_, even past the
                // block asked for.
                statesValid_ = tailTo_;
                tailFrom_ = tailTo_ = 0;
                break;
            }
            // A coloured line whose start changed is stale.
            if (i + 1 < BlockCount() && colouredWith_[static_cast<size_t>(i + 1)] >= 0 &&
                colouredWith_[static_cast<size_t>(i + 1)] != static_cast<int64_t>(end)) {
                colouredWith_[static_cast<size_t>(i + 1)] = -1;
                staleShown_ = true;
            }
        }
        // The skip may end short of the block asked for. The second call goes on from there, and
        // with the tail now empty it cannot skip again.
        if (statesValid_ < block) return StartState(block);
    }
    return block ? endState_[static_cast<size_t>(block - 1)] : 0u;
}

void SourceHighlighter::ColourBlock(const QTextBlock& block, uint32_t start) {
    QList<QTextLayout::FormatRange> ranges;
    if (edit_.IsColouring()) {
        const std::string& bytes = Bytes(block);
        const auto at = [&](size_t byte) {
            // Turns a byte offset into a text position, cutting spans at the line's end. An empty
            // position_ means that both are equal; a filled one needs an entry for the end too.
            const size_t b = std::min(byte, bytes.size());
            return position_.empty() ? static_cast<int>(b) : position_[b];
        };
        for (const ColourSpan& span : edit_.ColourLine(bytes, NrISECEdit::KindOfState(start))) {
            const Colour c = span.colour;
            QTextLayout::FormatRange r;
            r.start = at(span.start);
            r.length = at(span.start + span.length) - r.start;
            // Red is in the lowest byte: 0xFF8040 gives red 0x40, green 0x80 and blue 0xFF.
            r.format.setForeground(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
            ranges.append(r);
        }
    }
    QTextLayout* layout = block.layout();
    if (ranges.isEmpty() && layout->formats().isEmpty()) return;
    layout->setFormats(ranges);
    // The document may report this as a change. Taken for an edit, it would set the walk back to
    // this block.
    colouring_ = true;
    document_->markContentsDirty(block.position(), block.length());
    colouring_ = false;
}

void SourceHighlighter::ColourBlocks(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, BlockCount() - 1);
    if (first > last) return;
    // The slices begin with the first lines shown: the text's first paint
    // does not wait behind them.
    shown_ = true;
    // Done before the loop, since the walk may itself mark lines of this range as stale.
    StartState(last + 1);
    QTextBlock b = document_->findBlockByNumber(first);
    for (int i = first; i <= last && b.isValid(); ++i, b = b.next()) {
        const uint32_t start = i ? endState_[static_cast<size_t>(i - 1)] : 0u;
        if (colouredWith_[static_cast<size_t>(i)] == static_cast<int64_t>(start)) continue;
        ColourBlock(b, start);
        colouredWith_[static_cast<size_t>(i)] = start;
    }
    Schedule();
}

void SourceHighlighter::Slice() {
    QElapsedTimer clock;
    clock.start();
    while (statesValid_ < BlockCount() && clock.nsecsElapsed() < kSliceNs)
        StartState(std::min(statesValid_ + kSliceStep, BlockCount()));
    // Reported once per slice, however many lines were found stale.
    if (staleShown_) {
        staleShown_ = false;
        if (onStale) onStale();
    }
    Schedule();
}

}  // namespace nwb::qt
