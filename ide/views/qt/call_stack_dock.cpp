/*
 * Shows the call stack as plain text, one text block per line, so a block number is also the index
 * into lines_. SetText replaces the lines and colours the current one. A double click or Enter
 * passes the caret's block number to OpenLine, which asks the services for the source position and
 * moves the colour only once the source has opened.
 */
#include "ide/views/qt/call_stack_dock.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>

#include "ide/views/call_stack_text.h"

namespace nwb::qt {
namespace {
constexpr int kPaneId = 3073;
const QColor kCurrentFrame(0, 150, 0);
}  // namespace

// The callback is called without a test, so it must not be empty.
CallStackPane::CallStackPane(std::function<void(int)> open, QWidget* parent) : QTextEdit(parent), open_(std::move(open)) {
    setObjectName(QString::number(kPaneId));
    setReadOnly(true);
    setLineWrapMode(QTextEdit::NoWrap);
    // The caret moves by keyboard too, so that Enter opens the line it stands on.
    setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    setFont(QFont("Arial", 10));
}

void CallStackPane::mouseDoubleClickEvent(QMouseEvent* e) {
    // The base class goes first: it puts the caret on the clicked line, which is then read.
    QTextEdit::mouseDoubleClickEvent(e);
    open_(textCursor().blockNumber());
}

void CallStackPane::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        open_(textCursor().blockNumber());
        return;
    }
    QTextEdit::keyPressEvent(e);
}

CallStackDock::CallStackDock(const SlotSpec& spec, WatchWindowServices& services, QWidget* parent)
    : DockBar(static_cast<unsigned>(spec.slot), spec.title, QSize(400, spec.height), parent),
      services_(services),
      pane_(new CallStackPane([this](int line) { OpenLine(line); }, this)) {
    setAccessibleName(spec.title);
    pane_->setAccessibleName(spec.title);
    setWidget(pane_);
}

void CallStackDock::SetText(const CallStackListing& listing) {
    lines_ = listing.lines;
    // Setting the text drops the old character formats, so the colouring has to follow it.
    pane_->setPlainText(QString::fromStdString(JoinCallStack(lines_)));
    ColourLines(listing.current);
}

void CallStackDock::ColourLines(int line) {
    // Past the end means no current frame: with 5 lines, 4 is kept and 5 becomes -1.
    current_ = line < static_cast<int>(lines_.size()) ? line : -1;
    QTextDocument* document = pane_->document();
    // Every line is painted, so the one that was green before turns black again.
    for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
        QTextCursor cursor(document->findBlockByNumber(i));
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setForeground(i == current_ ? kCurrentFrame : QColor(Qt::black));
        cursor.setCharFormat(format);
    }
    // The current frame in words too, for a screen reader.
    pane_->setAccessibleDescription(current_ < 0 ? QString()
                                                 : "Current frame: " + QString::fromStdString(lines_[static_cast<size_t>(current_)]));
}

void CallStackDock::OpenLine(int line) {
    // The empty line after the last line feed opens nothing.
    if (line < 0 || line >= static_cast<int>(lines_.size())) return;
    const auto at = services_.CallStackLinePosition(line, lines_[static_cast<size_t>(line)]);
    // On either failure the message is shown and the colour stays on the line it was on.
    if (!at || !services_.OpenSourceAt(at->file, at->line)) {
        services_.ShowMessage(kFailedReadingFile);
        return;
    }
    ColourLines(line);
}

}  // namespace nwb::qt
