/*
 * Shows the text of a mask model in a plain text editor and sends keys, typed text, clicks and
 * clipboard commands to that model instead of letting the editor change its document. An input
 * copies the editor's selection into the model, lets the model act, then shows the model's
 * selection again; the model reports text changes back through TextReplaced and CharReplaced.
 * Input that arrives while another is still being handled is queued under a depth counter and
 * replayed in order afterwards. A flag marks the control's own writes to the document, so that
 * other changes can be told apart and painted over from the model.
 */
#include "ide/views/qt/mask_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "ide/res/commands.h"
#include "ide/views/qt/window_command_gate_qt.h"
#include "platform/ui/line_extents_accessible.h"

namespace nwb::qt {
namespace {

constexpr int kCellPointSize = 10;

struct KeyRow {
    int qtKey;
    MaskKey key;
};
constexpr KeyRow kKeys[] = {
    {Qt::Key_Backspace, MaskKey::kBackspace}, {Qt::Key_Delete, MaskKey::kDelete}, {Qt::Key_Left, MaskKey::kLeft},
    {Qt::Key_Right, MaskKey::kRight},         {Qt::Key_Up, MaskKey::kUp},         {Qt::Key_Down, MaskKey::kDown},
    {Qt::Key_Home, MaskKey::kHome},           {Qt::Key_End, MaskKey::kEnd},       {Qt::Key_PageUp, MaskKey::kPageUp},
    {Qt::Key_PageDown, MaskKey::kPageDown},   {Qt::Key_Insert, MaskKey::kInsert},
};

}  // namespace

// Keys outside the table, letters and digits among them, become kOther; if the model does not
// handle that, keyPressEvent goes on to the key's text.
MaskKey MaskEdit::KeyOf(int qtKey) {
    for (const KeyRow& row : kKeys)
        if (row.qtKey == qtKey) return row.key;
    return MaskKey::kOther;
}

MaskEdit::MaskEdit(QWidget* parent) : QPlainTextEdit(parent), model_(*this) {
    // The document only mirrors the model, so an undo in it would bring back text the model no
    // longer holds.
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(true);
    setAcceptDrops(false);
    setFont(CellFont());
    // A screen reader finds each line's cells where they are drawn.
    platform::ui::UseLineExtents(this);
    beep_ = [] { QApplication::beep(); };
    // Shown again once the outside change's own call has returned, not inside it.
    connect(document(), &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
        // Changes made under showing_ are the control's own; reacting to them would make every
        // Render queue another.
        if (showing_ || (removed == 0 && added == 0)) return;
        QMetaObject::invokeMethod(this, [this] { Render(); }, Qt::QueuedConnection);
    });
}

// QFontInfo describes the font really matched, so a proportional substitute for Courier is noticed
// and the system's fixed font taken instead. Columns line up only with a fixed pitch.
QFont MaskEdit::CellFont() {
    QFont font("Courier", kCellPointSize);
    if (QFontInfo(font).fixedPitch()) return font;
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(kCellPointSize);
    return font;
}

void MaskEdit::SetStyleFormat(uint8_t style, const QTextCharFormat& format) { formats_[style] = format; }

// A style without a registered format is drawn in the default one.
QTextCharFormat MaskEdit::FormatOf(uint8_t style) const {
    const auto it = formats_.find(style);
    return it == formats_.end() ? QTextCharFormat() : it->second;
}

// The model counts code points, the document UTF-16 units, in which a character above 0xFFFF takes
// two. With such a character second in a text of three, model position 2 becomes 1 + 2 = 3.
// Positions past the end go on one for one, and ShowSelection clamps them. Without wide
// characters, as Render found, both counts agree.
int MaskEdit::ToDocument(int position) const {
    if (!wide_) return position;
    const std::u32string& text = model_.Text();
    int out = 0;
    for (int i = 0; i < position && i < static_cast<int>(text.size()); ++i)
        out += text[static_cast<size_t>(i)] > 0xFFFF ? 2 : 1;
    return out + std::max(0, position - static_cast<int>(text.size()));
}

int MaskEdit::ToModel(int position) const {
    if (!wide_) return position;
    const std::u32string& text = model_.Text();
    int units = 0;
    int i = 0;
    for (; i < static_cast<int>(text.size()) && units < position; ++i)
        units += text[static_cast<size_t>(i)] > 0xFFFF ? 2 : 1;
    return i;
}

void MaskEdit::Render() {
    const std::u32string& text = model_.Text();
    wide_ = std::any_of(text.begin(), text.end(), [](char32_t c) { return c > 0xFFFF; });
    const int scroll = verticalScrollBar()->value();
    const int hscroll = horizontalScrollBar()->value();
    QTextDocument* document = this->document();
    QTextCursor cursor(document);
    // Must stay set past endEditBlock, where the document reports the whole edit through
    // contentsChange.
    const QScopedValueRollback<bool> showing(showing_, true);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    // One insertion per run of equal style keeps an 8,000-character text quick.
    const std::vector<uint8_t>& styles = model_.Styles();
    size_t run = 0;
    // A run ends where the style changes or the text does: styles 0, 0, 1 over "abc" insert "ab"
    // at i = 2 and "c" at i = 3. Characters without a style entry count as style 0, and an empty
    // text inserts nothing.
    for (size_t i = 1; i <= text.size(); ++i) {
        const uint8_t style = run < styles.size() ? styles[run] : 0;
        const uint8_t next = i < styles.size() ? styles[i] : 0;
        if (i < text.size() && next == style) continue;
        cursor.insertText(QString::fromStdU32String(text.substr(run, i - run)), FormatOf(style));
        run = i;
    }
    cursor.endEditBlock();
    ShowSelection();
    // Restored last, because replacing the text and setting the cursor can both scroll. A caller
    // that wants the caret in view calls ShowSelection afterwards.
    verticalScrollBar()->setValue(scroll);
    horizontalScrollBar()->setValue(hscroll);
}

void MaskEdit::ShowSelection() {
    QTextCursor cursor(document());
    // characterCount includes the final paragraph separator, so an empty document counts 1 and its
    // last valid position is 0.
    const int end = document()->characterCount() - 1;
    cursor.setPosition(std::min(ToDocument(model_.Anchor()), end));
    // The anchor is set first and the caret moved with KeepAnchor, which preserves the direction
    // of a backward selection.
    cursor.setPosition(std::min(ToDocument(model_.Caret()), end), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void MaskEdit::TakeSelection() {
    const QTextCursor cursor = textCursor();
    model_.Select(ToModel(cursor.anchor()), ToModel(cursor.position()));
}

void MaskEdit::AfterInput() {
    ShowSelection();
    if (model_.Edited() && edited_) edited_();
}

MaskEdit::InputScope::InputScope(MaskEdit& edit) : edit_(edit) { ++edit_.inputDepth_; }

MaskEdit::InputScope::~InputScope() {
    // Only the outermost scope replays. Replayed handlers open scopes of their own, which return
    // here because replaying_ is set; what they defer joins the end of the queue and is taken by
    // the same loop, so the order of arrival holds.
    if (--edit_.inputDepth_ > 0 || edit_.replaying_) return;
    edit_.replaying_ = true;
    while (!edit_.deferred_.empty()) {
        std::unique_ptr<QEvent> e = std::move(edit_.deferred_.front());
        edit_.deferred_.pop_front();
        edit_.Replay(e.get());
    }
    edit_.replaying_ = false;
}

// True tells the handler to return at once: the event was either queued for replay or dropped.
bool MaskEdit::DeferInput(const QEvent* e) {
    if (inputDepth_ == 0) {
        // Inside another command's wait for the target the cells take no input: a key could
        // write them, or read past what is loaded.
        return !WindowCommandMayRun(this);
    }
    // Cloned because the original belongs to Qt and does not outlive its delivery.
    deferred_.emplace_back(e->clone());
    return true;
}

void MaskEdit::Replay(QEvent* e) {
    switch (e->type()) {
        case QEvent::KeyPress: keyPressEvent(static_cast<QKeyEvent*>(e)); break;
        case QEvent::InputMethod: inputMethodEvent(static_cast<QInputMethodEvent*>(e)); break;
        case QEvent::MouseButtonPress: mousePressEvent(static_cast<QMouseEvent*>(e)); break;
        default: break;
    }
}

void MaskEdit::keyPressEvent(QKeyEvent* e) {
    // Checked before deferring, so Tab is never queued or typed into the cells; ignoring it passes
    // it on to the parent.
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
        e->ignore();
        return;
    }
    if (DeferInput(e)) return;
    // The platform's clipboard keys go to the model, as the menus' commands do.
    if (e->matches(QKeySequence::Cut)) return MaskCut();
    if (e->matches(QKeySequence::Copy)) return MaskCopy();
    if (e->matches(QKeySequence::Paste)) return MaskPaste();
    // Opened only after the clipboard keys: MaskCut and MaskPaste refuse to run while inputDepth_
    // is above zero.
    InputScope scope(*this);
    TakeSelection();
    const bool shift = (e->modifiers() & Qt::ShiftModifier) != 0;
    switch (model_.KeyDown(KeyOf(e->key()), shift)) {
        case MaskKeyResult::kExtendSelection:
            // Here the editor extends the selection itself, and the model takes over the result.
            QPlainTextEdit::keyPressEvent(e);
            TakeSelection();
            return;
        case MaskKeyResult::kHandled: AfterInput(); return;
        case MaskKeyResult::kNotHandled: break;
    }
    // Keys the model does not handle get no editing of the platform's either.
    if (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return;
    TypeText(e->text());
}

void MaskEdit::TypeText(const QString& text) {
    if (text.isEmpty()) return;
    // Goes by code point, so a surrogate pair reaches the model as one character.
    for (char32_t c : text.toStdU32String()) {
        TakeSelection();
        model_.Char(c);
        AfterInput();
    }
}

void MaskEdit::inputMethodEvent(QInputMethodEvent* e) {
    e->accept();
    if (DeferInput(e)) return;
    InputScope scope(*this);
    // Only committed text is typed; the preedit text of a composition is not shown.
    TypeText(e->commitString());
}

void MaskEdit::mousePressEvent(QMouseEvent* e) {
    if (DeferInput(e)) return;
    InputScope scope(*this);
    // The editor turns the click into a text position; the model may then move the caret, hence
    // ShowSelection at the end.
    QPlainTextEdit::mousePressEvent(e);
    if (e->button() != Qt::LeftButton) return;
    TakeSelection();
    model_.Click();
    ShowSelection();
}

void MaskEdit::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    // A read-only control (an offline window) offers no edit of its cells.
    const bool edits = Edits();
    menu.addAction(tr("Cu&t"), this, [this] { MaskCut(); })->setEnabled(model_.HasSelection() && edits);
    menu.addAction(tr("&Copy"), this, [this] { MaskCopy(); })
        ->setEnabled(model_.HasSelection() && WindowCommandMayRun(this));
    menu.addAction(tr("&Paste"), this, [this] { MaskPaste(); })->setEnabled(edits);
    menu.addAction(tr("&Delete"), this, [this] { MaskClear(); })->setEnabled(edits);
    // The menu runs its own event loop, so the state may change while it is open; the commands
    // therefore check again when chosen.
    menu.exec(e->globalPos());
}

// No value means that the id is not one of this control's commands, which differs from a known
// command that is disabled.
std::optional<bool> MaskEdit::EditCommandEnabled(unsigned id) const {
    switch (id) {
        case res::ID_EDIT_CUT: return textCursor().hasSelection() && Edits();
        case res::ID_EDIT_COPY: return textCursor().hasSelection();
        case res::ID_EDIT_PASTE: return Edits();
        default: return std::nullopt;
    }
}

// True says the id belongs here, even if the command itself was refused.
bool MaskEdit::RunEditCommand(unsigned id) {
    switch (id) {
        case res::ID_EDIT_CUT: MaskCut(); return true;
        case res::ID_EDIT_COPY: MaskCopy(); return true;
        case res::ID_EDIT_PASTE: MaskPaste(); return true;
        default: return false;
    }
}

bool MaskEdit::Edits() const {
    // Not on a read-only control, nor inside the wait of an input of its own, nor inside another
    // command's wait for the target.
    return !isReadOnly() && inputDepth_ == 0 && WindowCommandMayRun(this);
}

// Needs the gate but not Edits(), so a read-only control can still be copied from.
void MaskEdit::MaskCopy() {
    if (!WindowCommandMayRun(this)) return;
    TakeSelection();
    model_.Copy();
}

void MaskEdit::MaskCut() {
    // Refused where the menus show it disabled.
    if (!Edits()) return;
    // Input arriving during the model's work is held back until this scope ends, after AfterInput
    // has shown the result.
    InputScope scope(*this);
    TakeSelection();
    model_.Cut();
    AfterInput();
}

void MaskEdit::MaskPaste() {
    // Refused where the menus show it disabled.
    if (!Edits()) return;
    InputScope scope(*this);
    TakeSelection();
    model_.Paste();
    AfterInput();
}

void MaskEdit::MaskClear() {
    // Refused where the menus show it disabled.
    if (!Edits()) return;
    InputScope scope(*this);
    TakeSelection();
    model_.ClearSelection();
    AfterInput();
}

// The data passed in is not used; the model pastes from the clipboard, so its own rules decide
// what enters the cells.
void MaskEdit::insertFromMimeData(const QMimeData*) { MaskPaste(); }

bool MaskEdit::canInsertFromMimeData(const QMimeData* source) const { return source->hasText(); }

// Takes only input cells and turns placeholders into blanks: with "_" as placeholder and ":" not
// an input cell, "12:__" gives "12" and two blanks. The caller owns the returned object.
QMimeData* MaskEdit::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    std::u32string cells;
    for (int p = model_.SelStart(); p < model_.SelEnd(); ++p) {
        if (!model_.IsInput(p)) continue;
        const char32_t c = model_.Text()[static_cast<size_t>(p)];
        cells.push_back(c == model_.Placeholder() ? U' ' : c);
    }
    data->setText(QString::fromStdU32String(cells));
    return data;
}

void MaskEdit::Beep() { beep_(); }

void MaskEdit::TextReplaced() { Render(); }

// Replaces one character in place, which spares a full Render. Positions outside the text are
// ignored, but Styles() must have an entry for each valid one, as there is no fallback here.
void MaskEdit::CharReplaced(int position) {
    const std::u32string& text = model_.Text();
    if (position < 0 || position >= static_cast<int>(text.size())) return;
    QTextCursor cursor(document());
    const int at = ToDocument(position);
    cursor.setPosition(at);
    cursor.setPosition(ToDocument(position + 1), QTextCursor::KeepAnchor);
    const uint8_t style = model_.Styles()[static_cast<size_t>(position)];
    const QScopedValueRollback<bool> showing(showing_, true);
    cursor.insertText(QString::fromStdU32String(text.substr(static_cast<size_t>(position), 1)), FormatOf(style));
}

// Counts whole rows only: a viewport 205 pixels high with a spacing of 16 gives 12.
int MaskEdit::RowsPerPage() {
    const int line = QFontMetrics(font()).lineSpacing();
    return line <= 0 ? 0 : viewport()->height() / line;
}

bool MaskEdit::SetClipboardText(const std::string& utf8) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return false;
    clipboard->setText(QString::fromStdString(utf8));
    return true;
}

// No value means no clipboard or no text on it; an empty text comes back as an empty string.
std::optional<std::string> MaskEdit::ClipboardText() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard == nullptr ? nullptr : clipboard->mimeData();
    if (data == nullptr || !data->hasText()) return std::nullopt;
    return data->text().toStdString();
}

}  // namespace nwb::qt
