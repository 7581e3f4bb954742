/*
 * Puts one editor pane over a text document that other panes may share. Keys, gutter clicks and
 * menu entries end in calls on logic_, which reaches the pane through the four callbacks the
 * constructor sets. Painting has the frame's highlighter colour the visible lines before Qt draws
 * them, and the gutter is a separate child widget that follows the same blocks. The caret values
 * shown last live in the shared EditorContext, so the focus handlers reset them whenever the frame
 * has written the pane itself.
 */
#include "ide/shell/qt/edit_view.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPrinter>
#include <QTextBlock>

#include "ide/res/commands.h"
#include "ide/shell/editor_frame.h"
#include "ide/shell/qt/child_frame.h"
#include "ide/shell/qt/editor_dialogs.h"
#include "ide/shell/qt/source_highlighter.h"

namespace nwb::qt {
namespace {

// The least gutter width in pixels, for small fonts.
constexpr int kGutterMin = 16;

// A thin shell: size, painting and double clicks all go to the view. It is a child of the view and
// not of the viewport, so it can lie in the margin beside the text, and its y values match the
// viewport's because both start at the top of the contents.
class GutterWidget : public QWidget {
public:
    explicit GutterWidget(CNrREditView& view) : QWidget(&view), view_(view) {
        setObjectName("gutter");
        setAccessibleName(tr("Gutter"));
    }
    QSize sizeHint() const override { return {view_.GutterWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent* e) override { view_.PaintGutter(e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { view_.OnGutterDoubleClick(e->position().toPoint().y()); }

private:
    CNrREditView& view_;
};

}  // namespace

// The font comes first, since the tab width and the gutter width are both measured with it. The
// constructor calls this before the gutter exists, hence the null test at the end.
void CNrREditView::ApplySettings() {
    const EditorSettings& s = frame_.Doc().GetEdit().Settings();
    setFont(document()->defaultFont());
    // The tab stop is in pixels: a tab size of 4 with a blank 7 pixels wide gives 28.
    setTabStopDistance(fontMetrics().horizontalAdvance(' ') * s.tabSize);
    QPalette p = palette();
    // Red is in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
    const auto colour = [](Colour c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
    p.setColor(QPalette::Base, colour(s.background));
    p.setColor(QPalette::Text, colour(s.defaultText));
    setPalette(p);
    // The gutter is as wide as the font is high.
    if (gutter_) UpdateGutterGeometry();
}

CNrREditView::CNrREditView(CChildFrame& frame, QTextDocument* text, QWidget* parent)
    : QPlainTextEdit(parent), frame_(frame), logic_(frame.Doc(), frame.Context().ui, frame.Context().debug) {
    // The shared document must be in place before ApplySettings, which takes the font from it.
    setDocument(text);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    ApplySettings();
    gutter_ = new GutterWidget(*this);
    // The callbacks capture this; logic_ is a member, so it does not outlive the view they point
    // to.
    logic_.lineCount = [this] { return document()->blockCount(); };
    logic_.caretLine0 = [this] { return textCursor().blockNumber(); };
    logic_.moveCaret = [this](int line0) { GoToLine0(line0); };
    logic_.repaintViews = [this] { frame_.RepaintViews(); };
    // A dy other than 0 means the text was scrolled, and the gutter's pixels move along with it;
    // otherwise just the strip beside the changed rectangle is painted again.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy)
            gutter_->scroll(0, dy);
        else
            gutter_->update(0, rect.y(), gutter_->width(), rect.height());
    });
    // An edit in one pane can move the carets of the others on the same document, so a pane
    // without the focus must not write its place here.
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (hasFocus()) UpdateCaretPane();
    });
    UpdateGutterGeometry();
}

CNrREditView::~CNrREditView() = default;

// A font 15 pixels high gives 19; one of 10 would give 14 and is raised to 16.
int CNrREditView::GutterWidth() const { return std::max(kGutterMin, fontMetrics().height() + 4); }

// The margin keeps the text clear of the strip, and the gutter is laid over that strip. Both use
// GutterWidth(), so they must be set together whenever the font or the size changes.
void CNrREditView::UpdateGutterGeometry() {
    setViewportMargins(GutterWidth(), 0, 0, 0);
    const QRect cr = contentsRect();
    gutter_->setGeometry(QRect(cr.left(), cr.top(), GutterWidth(), cr.height()));
}

void CNrREditView::resizeEvent(QResizeEvent* e) {
    QPlainTextEdit::resizeEvent(e);
    UpdateGutterGeometry();
}

// The number less the base is a set of bits: 1 draws the red disc, 2 a blue arrow, 4 a dark ground
// with a yellow arrow. An index of 5 therefore gives the ground, the disc on it and the yellow
// arrow on top; with 6 the yellow wins over the blue. An index of 0 or less gives an empty,
// transparent picture.
QPixmap CNrREditView::GutterPicture(int bitmap, int side) {
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    const int index = bitmap - kGutterBitmapBase;
    if (index <= 0) return pm;
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, side, side);
    if (index & 4) p.fillRect(r.adjusted(1, 1, -1, -1), QColor(0, 0, 96));  // the current statement's dark ground
    if (index & 1) {
        p.setBrush(QColor(160, 0, 0));
        p.setPen(QPen(QColor(96, 0, 0), 1));
        p.drawEllipse(r.adjusted(side * 0.15, side * 0.15, -side * 0.15, -side * 0.15));
    }
    // All points scale with the side: at 20 pixels the shaft runs from x 2.4 to 10 and the tip is
    // at x 18, y 10.
    if (index & 6) {
        QPainterPath arrow;
        const double m = side / 2.0;
        arrow.moveTo(side * 0.12, m - side * 0.14);
        arrow.lineTo(side * 0.5, m - side * 0.14);
        arrow.lineTo(side * 0.5, side * 0.18);
        arrow.lineTo(side * 0.9, m);
        arrow.lineTo(side * 0.5, side * 0.82);
        arrow.lineTo(side * 0.5, m + side * 0.14);
        arrow.lineTo(side * 0.12, m + side * 0.14);
        arrow.closeSubpath();
        p.setBrush((index & 4) ? QColor(255, 230, 0) : QColor(0, 170, 255));
        p.setPen(QPen(Qt::black, 1));
        p.drawPath(arrow);
    }
    return pm;
}

void CNrREditView::PaintGutter(QPaintEvent* event) {
    QPainter painter(gutter_);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    // Comes before the first GetLineState, as the states are asked for by block number and edits
    // may have changed the number of blocks.
    logic_.SyncLineStateCount();
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    const int side = gutter_->width();
    // Walks down from the first visible block, adding up heights, and stops below the area to be
    // painted. `top` is in viewport coordinates, which are the gutter's too.
    while (block.isValid() && top <= event->rect().bottom()) {
        const int height = qRound(blockBoundingRect(block).height());
        if (const uint8_t* state = logic_.GetLineState(block.blockNumber()); state && GutterBitmap(*state)) {
            // The picture is a square that fits both the gutter and the line, centred in the
            // line's height: a gutter of 19 and a line of 15 give a side of 15.
            const int s = std::min(side, height);
            painter.drawPixmap(0, top + (height - s) / 2, GutterPicture(GutterBitmap(*state), s));
        }
        block = block.next();
        top += height;
    }
}

void CNrREditView::UpdateGutterText() {
    // The marks as text for assistive tools: colour is not the only cue.
    QStringList parts;
    // Covers all lines, not just the visible ones. The states count from 0 and the text from 1; a
    // line whose mark text is empty adds nothing.
    const auto& states = frame_.Doc().LineStates();
    for (size_t i = 0; i < states.size(); ++i)
        if (std::string t = GutterMarkText(states[i]); !t.empty())
            parts << tr("line %1: %2").arg(i + 1).arg(QString::fromStdString(t));
    gutter_->setAccessibleDescription(parts.join("; "));
}

// A line outside the document leaves the caret where it is. The caret pane is updated directly
// because the cursor signal does so only while the view has the focus.
void CNrREditView::GoToLine0(int line0) {
    QTextBlock block = document()->findBlockByNumber(line0);
    if (!block.isValid()) return;
    QTextCursor c(block);
    setTextCursor(c);
    centerCursor();
    UpdateCaretPane();
}

// The mode is set first, so that it is in force when the logic shows the line.
void CNrREditView::ShowLine(int line0, int markMode) {
    logic_.SetMarkMode(markMode);
    logic_.ShowLine(line0);
}

// With a viewport 300 high and a font height of 16, a y of 292 still counts and 293 does not.
void CNrREditView::OnGutterDoubleClick(int y) {
    // The last half line of the area takes no click.
    if (y > viewport()->height() - fontMetrics().height() / 2) return;
    // OnToggleKey takes no line, so the caret goes to the clicked line first, where the caretLine0
    // callback finds it.
    setTextCursor(cursorForPosition(QPoint(0, y)));
    logic_.OnToggleKey();
}

void CNrREditView::UpdateCaretPane() {
    const QTextCursor c = textCursor();
    const int line = c.blockNumber() + 1, column = c.positionInBlock();
    EditorContext& ctx = frame_.Context();
    // The remembered place is shared by all views, which saves writing the same text to the status
    // bar again.
    if (line == ctx.lastCaretLine && column == ctx.lastCaretColumn) return;
    ctx.lastCaretLine = line;
    ctx.lastCaretColumn = column;
    if (FrameWindow* w = ctx.frame.Window()) w->SetPaneText(res::ID_INDICATOR_CARET, LineColText(line, column));
}

void CNrREditView::ForgetCaretPane() {
    // The frame has just written the pane: the next caret news writes it again, even for the same place
    // (a stop at the line the caret stood on before the focus left fills the emptied pane).
    EditorContext& ctx = frame_.Context();
    // No real place equals -1, as lines start at 1 and columns at 0, so the comparison in
    // UpdateCaretPane must fail next time.
    ctx.lastCaretLine = -1;
    ctx.lastCaretColumn = -1;
}

void CNrREditView::keyPressEvent(QKeyEvent* e) {
    // A key held with Alt that no menu or command took types nothing into the source (its
    // letter would otherwise be typed), inside a wait for the target as outside it. Ctrl with Alt
    // is some keyboards' third level (AltGr): its character is typed.
    const Qt::KeyboardModifiers held = e->modifiers();
    // Alt+X stops here and is ignored, which offers it to the parent widget. Alt with an arrow key
    // has no text and goes on to the base class.
    if ((held & Qt::AltModifier) && !(held & Qt::ControlModifier) && !e->text().isEmpty() &&
        e->text().at(0).isPrint()) {
        e->ignore();
        return;
    }
    const EditorSettings& s = frame_.Doc().GetEdit().Settings();
    // Just the plain Tab is handled here, with the keypad flag disregarded. With other modifiers,
    // with tabs kept or in a read-only view the base class decides.
    if (e->key() == Qt::Key_Tab && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !s.keepTabs &&
        !isReadOnly()) {
        QTextCursor c = textCursor();
        QTextCursor start(c);
        // Measured from the start of the selection, as the blanks replace the selected text. With
        // a tab size of 4 and "ab" before the caret, two blanks are inserted.
        start.setPosition(c.selectionStart());
        const QString before = start.block().text().left(start.positionInBlock());
        const std::u16string_view text(reinterpret_cast<const char16_t*>(before.utf16()),
                                       static_cast<size_t>(before.size()));
        c.insertText(QString(SpacesToNextTabStop(text, s.tabSize), QLatin1Char(' ')));
        setTextCursor(c);
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void CNrREditView::paintEvent(QPaintEvent* e) {
    // The lines about to be shown get their colours first.
    QTextBlock block = firstVisibleBlock();
    const int first = block.blockNumber();
    int last = first;
    // Adds up block heights until one starts below the viewport, so a line that is only partly
    // visible at the bottom is coloured too.
    for (qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
         block.isValid() && top <= viewport()->height(); block = block.next()) {
        last = block.blockNumber();
        top += blockBoundingRect(block).height();
    }
    // A paint can come before the frame's Load has made the highlighter, and Highlighter() would
    // then follow a null pointer.
    if (frame_.IsLoaded()) frame_.Highlighter().ColourBlocks(first, last);
    QPlainTextEdit::paintEvent(e);
    // Drawn after the base class, whose painting of the ground would otherwise cover the marks.
    if (frame_.Doc().GetEdit().Settings().showTabs) PaintTabMarks();
}

void CNrREditView::PaintTabMarks() {
    QPainter p(viewport());
    // Half way between the text and the ground: seen, but quieter than the text.
    const QColor text = palette().color(QPalette::Text), ground = palette().color(QPalette::Base);
    p.setPen(QPen(QColor((text.red() + ground.red()) / 2, (text.green() + ground.green()) / 2,
                         (text.blue() + ground.blue()) / 2),
                  1));
    const QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && block.isVisible(); block = block.next()) {
        const QRectF r = blockBoundingGeometry(block).translated(offset);
        if (r.top() > viewport()->height()) break;
        const QString t = block.text();
        const QTextLayout* layout = block.layout();
        for (int i = t.indexOf(QLatin1Char('\t')); i >= 0; i = t.indexOf(QLatin1Char('\t'), i + 1)) {
            const QTextLine line = layout->lineForTextPosition(i);
            // A block that has not been laid out has no line for the position and gets no mark.
            if (!line.isValid()) continue;
            // The positions before and after the tab give its real width, which depends on how far
            // the next tab stop is.
            const qreal x0 = r.left() + line.cursorToX(i), x1 = r.left() + line.cursorToX(i + 1);
            const qreal y = r.top() + line.y() + line.height() / 2;
            // The head is a quarter of the line height but at most a third of the tab's width: a
            // line of 16 gives 4 for a tab 28 wide, but 2 for one just 6 wide.
            const qreal head = std::min<qreal>(line.height() / 4, (x1 - x0) / 3);
            // An arrow over the tab's width.
            p.drawLine(QPointF(x0 + 2, y), QPointF(x1 - 2, y));
            p.drawLine(QPointF(x1 - 2 - head, y - head), QPointF(x1 - 2, y));
            p.drawLine(QPointF(x1 - 2 - head, y + head), QPointF(x1 - 2, y));
        }
    }
}

// ForgetCaretPane must follow SetCaretPositionPane, because that call has just replaced the text
// the remembered values stood for.
void CNrREditView::focusInEvent(QFocusEvent* e) {
    const QTextCursor c = textCursor();
    frame_.Context().frame.SetCaretPositionPane(c.positionInBlock() + 1, c.blockNumber() + 1, true);
    ForgetCaretPane();
    frame_.SetActiveView(this);
    QPlainTextEdit::focusInEvent(e);
}

// The active view is not cleared, so the frame still knows which pane had the focus last while a
// dialog or another window has it.
void CNrREditView::focusOutEvent(QFocusEvent* e) {
    const QTextCursor c = textCursor();
    frame_.Context().frame.SetCaretPositionPane(c.positionInBlock() + 1, c.blockNumber() + 1, false);
    ForgetCaretPane();
    QPlainTextEdit::focusOutEvent(e);
}

// The caller owns the menu and has to delete it. Without the right to edit breakpoints it is Qt's
// standard menu alone; the tracing entry also needs an MMU manager and a running debug session.
QMenu* CNrREditView::BuildContextMenu() {
    QMenu* menu = createStandardContextMenu();
    menu->setAccessibleName(tr("Editor menu"));
    if (!logic_.CanEditBreakpoints()) return menu;
    menu->addSeparator();
    QAction* toggle = menu->addAction(tr("Toggle Breakpoint"));
    toggle->setData(unsigned(res::ID_TOGGLE_BREAKPOINT));
    connect(toggle, &QAction::triggered, this, [this] { logic_.ToggleBreakpointAtCaret(); });
    EditorDebugAccess* debug = logic_.DebugAccess();
    if (debug->HasMmuManager() && debug->IsDebugging()) {
        menu->addSeparator();
        QAction* trace = menu->addAction(tr("Turn on tracing into MMU Manager"));
        trace->setData(unsigned(res::ID_TRACE_INTO_MMU));
        trace->setCheckable(true);
        trace->setChecked(debug->IsTraceIntoMmuManager());
        // Qt flips the tick itself when the entry is chosen, so the handler just toggles the
        // debugger's state. Both start out equal because the tick was read from it above.
        connect(trace, &QAction::triggered, this, [debug] { debug->ToggleTraceIntoMmuManager(); });
    }
    return menu;
}

void CNrREditView::contextMenuEvent(QContextMenuEvent* e) {
    QMenu* menu = BuildContextMenu();
    // popup() returns at once, so the menu cannot be deleted here; it goes when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

void CNrREditView::OnGoTo() {
    EditorContext& ctx = frame_.Context();
    // On the heap and guarded: a view that goes while the dialog's loop runs takes the dialog
    // with it, and this call then touches neither.
    QPointer<CNrREditView> self(this);
    QPointer<NrGoToDlg> dialog = new NrGoToDlg(ctx.goToLine, this);
    const int answer = dialog->exec();
    if (!self || !dialog) return;
    // Read before the dialog is deleted on the next line.
    const int chosen = dialog->Line();
    delete dialog.data();
    if (answer != QDialog::Accepted) return;
    ctx.goToLine = chosen;
    const int count = document()->blockCount();
    const int line = std::clamp(chosen, 1, count);
    // A line the user goes to gets the position marker: the current-statement arrow is the
    // program counter's alone, never a line typed here.
    logic_.SetMarkMode(kMarkPosition);
    logic_.ShowLine(line - 1);
}

// The text becomes the shared search text even when it is not found. The search starts at the
// caret and does not wrap round, so false means no match in that direction.
bool CNrREditView::Find(const FindRequest& r) {
    if (r.what.isEmpty()) return false;
    EditorContext& ctx = frame_.Context();
    if (ctx.setSearchText) ctx.setSearchText(r.what.toStdString());
    QTextDocument::FindFlags flags;
    if (r.matchCase) flags |= QTextDocument::FindCaseSensitively;
    if (r.wholeWord) flags |= QTextDocument::FindWholeWords;
    if (!r.down) flags |= QTextDocument::FindBackward;
    return find(r.what, flags);
}

// Replaces only if the selection already is the search text, then moves to the next match. The
// first press on a fresh search thus just finds, and the second replaces.
void CNrREditView::Replace(const FindRequest& r) {
    QTextCursor c = textCursor();
    const Qt::CaseSensitivity cs = r.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (c.hasSelection() && c.selectedText().compare(r.what, cs) == 0) c.insertText(r.with);
    Find(r);
}

int CNrREditView::ReplaceAll(const FindRequest& r) {
    if (r.what.isEmpty()) return 0;
    QTextDocument::FindFlags flags;
    if (r.matchCase) flags |= QTextDocument::FindCaseSensitively;
    if (r.wholeWord) flags |= QTextDocument::FindWholeWords;
    QTextCursor edit(document());
    // One edit block round the whole loop makes all the replacements a single Undo step.
    edit.beginEditBlock();
    int count = 0;
    QTextCursor at(document());
    for (;;) {
        // Each search goes on behind the text just inserted, so the loop ends even if the new text
        // contains the old: "a" to "aa" turns "aba" into "aabaa" with a count of 2. It starts at
        // the top of the document, whatever the caret or the direction asked for.
        at = document()->find(r.what, at, flags);
        if (at.isNull()) break;
        at.insertText(r.with);
        ++count;
    }
    edit.endEditBlock();
    return count;
}

void CNrREditView::OnEditFind() {
    EditorContext& ctx = frame_.Context();
    const QString text = QString::fromStdString(ctx.searchText ? ctx.searchText() : std::string());
    // The dialog stays open beside the editor, so its handlers run after this method has returned.
    // The view is its parent, so the dialog goes with the view the handlers capture. The two
    // replace handlers stay empty in this mode.
    auto* dialog = new FindReplaceDialog(false, text, {[this](const FindRequest& r) { return Find(r); }, {}, {}}, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void CNrREditView::OnEditReplace() {
    EditorContext& ctx = frame_.Context();
    const QString text = QString::fromStdString(ctx.searchText ? ctx.searchText() : std::string());
    FindReplaceDialog::Handlers h{[this](const FindRequest& r) { return Find(r); },
                                  [this](const FindRequest& r) { Replace(r); },
                                  [this](const FindRequest& r) { return ReplaceAll(r); }};
    auto* dialog = new FindReplaceDialog(true, text, h, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void CNrREditView::Print(QPrinter& printer) {
    // Printing shows every line: all of them get their colours.
    if (frame_.IsLoaded()) frame_.Highlighter().ColourAll();
    // Set before print() starts the job, which takes its name from here.
    printer.setDocName(QString::fromStdString(frame_.Doc().GetTitle()));
    print(&printer);
}

}  // namespace nwb::qt
