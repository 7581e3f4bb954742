#include "ide/shell/qt/source_highlighter.h"

#include <QTimer>

namespace nwb::qt {

SourceHighlighter::SourceHighlighter(QTextDocument* document, NrISECEdit& edit)
    : QSyntaxHighlighter(document), edit_(edit) {
    // A "COMMENT x" line makes a new pair: every line is coloured again, once.
    edit_.onNewCommentPair = [this] {
        if (rehighlightPending_) return;
        rehighlightPending_ = true;
        QTimer::singleShot(0, this, [this] {
            rehighlightPending_ = false;
            rehighlight();
        });
    };
}

void SourceHighlighter::highlightBlock(const QString& text) {
    const int previous = previousBlockState();
    const uint32_t state = previous < 0 ? 0u : static_cast<uint32_t>(previous);
    if (!edit_.IsColouring()) {
        setCurrentBlockState(0);
        return;
    }
    // The line's bytes as the buffer holds them, and where each byte is shown.
    const std::u16string_view shown(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
    const std::string bytes = edit_.Shown().ColourBytes(shown, position_);
    auto at = [&](size_t byte) {
        const size_t b = std::min(byte, bytes.size());
        return position_.empty() ? static_cast<int>(b) : position_[b];
    };
    for (const ColourSpan& span : edit_.ColourLine(bytes, NrISECEdit::KindOfState(state))) {
        const Colour c = span.colour;
        QTextCharFormat format;
        format.setForeground(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        const int start = at(span.start);
        setFormat(start, at(span.start + span.length) - start, format);
    }
    setCurrentBlockState(static_cast<int>(edit_.NextCommentState(state, bytes)));
}

}  // namespace nwb::qt
