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

std::string SourceHighlighter::LineBytes(const QString& text, bool utf8) {
    if (utf8) return text.toStdString();
    QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void SourceHighlighter::highlightBlock(const QString& text) {
    const int previous = previousBlockState();
    const uint32_t state = previous < 0 ? 0u : static_cast<uint32_t>(previous);
    if (!edit_.IsColouring()) {
        setCurrentBlockState(0);
        return;
    }
    const bool utf8 = edit_.IsUtf8();
    const std::string bytes = LineBytes(text, utf8);
    // Byte offsets to character positions (the same for one byte per character).
    std::vector<int> position;
    const bool ascii = bytes.size() == static_cast<size_t>(text.size());
    if (!ascii) {
        position.resize(bytes.size() + 1);
        int ch = 0;
        for (size_t i = 0; i < bytes.size(); ++i) {
            position[i] = ch;
            const unsigned char c = static_cast<unsigned char>(bytes[i]);
            const bool lastOfChar = i + 1 == bytes.size() || (static_cast<unsigned char>(bytes[i + 1]) & 0xC0) != 0x80;
            if (lastOfChar) ch += c >= 0xF0 ? 2 : 1;  // four-byte sequences take two UTF-16 units
        }
        position[bytes.size()] = ch;
    }
    auto at = [&](size_t byte) { return ascii ? static_cast<int>(byte) : position[std::min(byte, bytes.size())]; };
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
