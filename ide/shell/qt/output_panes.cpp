/*
 * Builds the output window's tabs and keeps the Raw Command console editable only behind its
 * prompt. CreatePane makes a RawCommandPane for that kind and a TextPane for the others; the
 * latter are found again through panes_, the former through raw_, so outside text reaches Raw
 * Command by SetText and not by AppendText. In the console, keys and clicks end in ConstrainCaret,
 * which puts a stray caret back, and Enter sends the last line and prints the answer. The context
 * menu's Copy goes through the bar's tab list, so panes must be created in that list's order.
 */
#include "ide/shell/qt/output_panes.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTextBlock>

#include "ide/res/commands.h"

namespace nwb::qt {
namespace {

constexpr int kPromptLength = 3;
constexpr unsigned kCopyCommand = 61399;
constexpr unsigned kClearWindowCommand = 61267;

}  // namespace

RawCommandPane::RawCommandPane(const QString& title, RawCommandSender send, QWidget* parent)
    : QPlainTextEdit(parent), send_(std::move(send)) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    setFont(font);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Undo could otherwise take back printed answers and prompts.
    setUndoRedoEnabled(false);
    setAccessibleName(title);
}

int RawCommandPane::LastLineStart() const { return document()->lastBlock().position(); }

void RawCommandPane::ConstrainCaret(int pos) {
    QTextBlock last = document()->lastBlock();
    int start = last.position();
    // length() counts the block's separator, hence the -1. With the last line at 100 holding the
    // prompt and 5 typed characters, length() is 9 and n is 8: positions 103 to 108 stay, while
    // 102 or 109 become 108.
    int n = std::max(kPromptLength, static_cast<int>(last.length()) - 1);
    if (pos < start + kPromptLength || pos > start + n) pos = start + n;
    QTextCursor c = textCursor();
    c.setPosition(pos);
    setTextCursor(c);
}

void RawCommandPane::keyPressEvent(QKeyEvent* e) {
    QTextCursor c = textCursor();
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        QString entered = document()->lastBlock().text();
        setReadOnly(true);
        std::string answer = RawCommandAnswer(entered.toStdString(), send_);
        // Read-only stops the user's input, not a cursor on the document, so the answer can still
        // be inserted.
        QTextCursor end(document());
        end.movePosition(QTextCursor::End);
        end.insertText("\n" + QString::fromStdString(answer));
        setReadOnly(false);
        // characterCount() is one past the last valid position, so the caret falls to the end of
        // the line.
        ConstrainCaret(document()->characterCount());
        ensureCursorVisible();
        return;
    }
    if (e->key() == Qt::Key_Backspace) {
        // Only what was typed after the prompt can be taken back.
        if (c.block() != document()->lastBlock() || c.positionInBlock() <= kPromptLength || c.hasSelection()) {
            ConstrainCaret(c.position());
            return;
        }
    }
    // The key acts first and the caret is corrected after it: Up, or Left from just behind the
    // prompt, lands at the line's end, and a selection made with Shift is dropped.
    QPlainTextEdit::keyPressEvent(e);
    ConstrainCaret(textCursor().position());
}

void RawCommandPane::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    ConstrainCaret(cursorForPosition(e->position().toPoint()).position());
}

void RawCommandPane::mouseMoveEvent(QMouseEvent*) {}
void RawCommandPane::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

OutputPanes::OutputPanes(NrOutputBar& bar, RawCommandSender send, QWidget* parent)
    : QTabWidget(parent), bar_(bar), send_(std::move(send)) {
    setTabPosition(QTabWidget::South);
    setDocumentMode(true);
    setObjectName(QString::number(res::IDW_FIRST_PANE));
}

void OutputPanes::CreatePane(PaneKind kind, bool writable) {
    const PaneInfo& info = PaneOf(kind);
    QString title = QString::fromLatin1(info.title);
    QWidget* pane = nullptr;
    if (kind == PaneKind::RawCommand) {
        raw_ = new RawCommandPane(title, send_, this);
        raw_->setReadOnly(!writable);
        pane = raw_;
    } else {
        auto* text = new platform::ui::TextPane(title, this);
        // The member is read when a line is activated, so onLineActivated may be set after the
        // panes are made.
        text->onLineActivated = [this, kind, text](int line) {
            if (onLineActivated) onLineActivated(kind, text->Line(line).toStdString());
        };
        panes_[kind] = text;
        pane = text;
    }
    pane->setObjectName(QString::number(info.controlId));
    pane->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pane, &QWidget::customContextMenuRequested, this,
            [this, pane](const QPoint& at) { ShowContextMenu(pane, at); });
    addTab(pane, title);
}

void OutputPanes::AppendText(PaneKind kind, const std::string& text) {
    if (auto* p = Pane(kind)) p->Append(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void OutputPanes::SetText(PaneKind kind, const std::string& text) {
    if (kind == PaneKind::RawCommand && raw_) {
        // ConstrainCaret takes the first three characters of the last line for the prompt, so the
        // text has to end with one.
        raw_->setPlainText(QString::fromStdString(text));
        raw_->ConstrainCaret(raw_->document()->characterCount());
    } else if (auto* p = Pane(kind)) {
        p->SetAllText(QString::fromStdString(text));
    }
}

void OutputPanes::ShowTab(int index) { setCurrentIndex(index); }

platform::ui::TextPane* OutputPanes::Pane(PaneKind kind) const {
    auto it = panes_.find(kind);
    return it == panes_.end() ? nullptr : it->second;
}

void OutputPanes::ShowContextMenu(QWidget* pane, const QPoint& at) {
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("&Copy"));
    copy->setObjectName(QString::number(kCopyCommand));
    menu.addSeparator();
    QAction* clear = menu.addAction(tr("Clear Window"));
    clear->setObjectName(QString::number(kClearWindowCommand));
    QAction* chosen = menu.exec(pane->mapToGlobal(at));
    // A menu closed without a choice gives null, which matches neither action.
    if (chosen == copy) {
        // The pane of the active tab, looked up through the tab list.
        int tab = currentIndex();
        const auto& tabs = bar_.TabList();
        if (tab >= 0 && tab < static_cast<int>(tabs.size())) {
            PaneKind kind = tabs[static_cast<size_t>(tab)];
            if (kind == PaneKind::RawCommand && raw_) raw_->copy();
            else if (auto* p = Pane(kind)) p->copy();
        }
    } else if (chosen == clear) {
        bar_.ClearWindow();
    }
}

}  // namespace nwb::qt
