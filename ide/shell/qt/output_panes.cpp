#include "ide/shell/qt/output_panes.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTextBlock>

namespace nwb::qt {
namespace {

constexpr int kPromptLength = 3;
constexpr unsigned kCopyCommand = 61399;
constexpr unsigned kClearWindowCommand = 61267;

}  // namespace

RawCommandPane::RawCommandPane(const QString& title, RawCommandSender send, QWidget* parent)
    : TextPane(title, parent), send_(std::move(send)) {
    setReadOnly(false);
}

int RawCommandPane::LastLineStart() const { return document()->lastBlock().position(); }

void RawCommandPane::ConstrainCaret(int pos) {
    QTextBlock last = document()->lastBlock();
    int start = last.position();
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
        QTextCursor end(document());
        end.movePosition(QTextCursor::End);
        end.insertText("\n" + QString::fromStdString(answer));
        setReadOnly(false);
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
    TextPane::keyPressEvent(e);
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
    setObjectName("59648");  // the bar's first pane id
}

void OutputPanes::CreatePane(PaneKind kind, bool writable) {
    const PaneInfo& info = PaneOf(kind);
    QString title = QString::fromLatin1(info.title);
    platform::ui::TextPane* pane = kind == PaneKind::RawCommand ? new RawCommandPane(title, send_, this)
                                                                 : new platform::ui::TextPane(title, this);
    pane->setObjectName(QString::number(info.controlId));
    pane->setReadOnly(!writable);
    pane->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pane, &QWidget::customContextMenuRequested, this,
            [this, pane](const QPoint& at) { ShowContextMenu(pane, at); });
    panes_[kind] = pane;
    addTab(pane, title);
}

void OutputPanes::AppendText(PaneKind kind, const std::string& text) {
    if (auto* p = Pane(kind)) p->Append(QString::fromStdString(text));
}

void OutputPanes::SetText(PaneKind kind, const std::string& text) {
    auto* p = Pane(kind);
    if (!p) return;
    p->SetAllText(QString::fromStdString(text));
    if (auto* raw = dynamic_cast<RawCommandPane*>(p)) raw->ConstrainCaret(raw->document()->characterCount());
}

void OutputPanes::ShowTab(int index) { setCurrentIndex(index); }

platform::ui::TextPane* OutputPanes::Pane(PaneKind kind) const {
    auto it = panes_.find(kind);
    return it == panes_.end() ? nullptr : it->second;
}

void OutputPanes::ShowContextMenu(platform::ui::TextPane* pane, const QPoint& at) {
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("&Copy"));
    copy->setObjectName(QString::number(kCopyCommand));
    menu.addSeparator();
    QAction* clear = menu.addAction(tr("Clear Window"));
    clear->setObjectName(QString::number(kClearWindowCommand));
    QAction* chosen = menu.exec(pane->mapToGlobal(at));
    if (chosen == copy) {
        // The pane of the active tab, looked up through the tab list.
        int tab = currentIndex();
        const auto& tabs = bar_.TabList();
        if (tab >= 0 && tab < static_cast<int>(tabs.size()))
            if (auto* p = Pane(tabs[static_cast<size_t>(tab)])) p->copy();
    } else if (chosen == clear) {
        bar_.ClearWindow();
    }
}

}  // namespace nwb::qt
