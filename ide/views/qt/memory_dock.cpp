/*
 * Builds a docked memory window from a header, an address bar, an editable dump and a scroll bar,
 * with an NrMemMask deciding what they show. The dump hands keys, characters and clicks to the
 * mask, passing its selection to the model before a key and showing the model's selection
 * afterwards; the scroll bar sends scroll codes, and the address bar sends parsed addresses. The
 * dock is the mask's host and gives it to the dump once it is configured. Addresses in the bar are
 * absolute, while the mask counts offsets from its range start.
 */
#include "ide/views/qt/memory_dock.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTextBlock>
#include <QTextLayout>
#include <climits>

#include "ide/res/strings.h"
#include "ide/views/address_entry.h"
#include "ide/views/qt/window_command_gate_qt.h"

namespace nwb::qt {
namespace {

constexpr int kHeaderPointSize = 10;
const QColor kChangedColour(255, 0, 0);

// The id serves three times: as the action's object name, for asking the mask whether the row is
// enabled, and as the command it runs.
struct MenuRow {
    unsigned id;
    const char* text;
};
constexpr MenuRow kMemoryMenu[] = {
    {memcmd::kFillMemory, "&Fill memory"},
    {memcmd::kDownloadFile, "&Download file"},
    {memcmd::kUploadFile, "&Upload File"},
};

}  // namespace

// ---- AddressEdit ----

AddressEdit::AddressEdit(std::function<void(uint32_t)> go, std::function<void()> invalid, QWidget* parent)
    : QPlainTextEdit(parent), go_(std::move(go)), invalid_(std::move(invalid)) {
    setObjectName(QString::number(kMemoryAddressBarId));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab leaves the bar instead of entering a tab character, which would otherwise become part of
    // the address text.
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetCourierFont();
}

void AddressEdit::SetCourierFont() { setFont(MaskEdit::CellFont()); }

// The parser gets the whole text, earlier lines included, as Enter adds a line each time. Both
// callbacks are called without a test, so neither may be empty.
void AddressEdit::ParseAddress() {
    const auto address = ParseAddressText(toPlainText().toStdString());
    if (!address) {
        invalid_();
        return;
    }
    go_(*address);
}

void AddressEdit::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Comes before the base class inserts the line break. A successful jump may replace the
        // text through setPlainText, which puts the cursor back at the start, hence the move to
        // the end afterwards.
        ParseAddress();
        // The line break goes after whatever the bar shows now, so that the next address is typed
        // on a line of its own.
        moveCursor(QTextCursor::End);
    }
    QPlainTextEdit::keyPressEvent(e);
}

// ---- DumpEdit ----

DumpMetrics DumpEdit::Metrics() const {
    DumpMetrics m;
    const int margin = static_cast<int>(document()->documentMargin());
    // The margin lies on both sides: a viewport 400 wide with a margin of 4 leaves 392 for text.
    m.width = viewport()->width() - 2 * margin;
    m.height = viewport()->height() - 2 * margin;
    const QFontMetrics fm(font());
    // One digit's width stands for all columns, which holds as long as the font is fixed-pitch.
    m.charWidth = fm.horizontalAdvance(QLatin1Char('0'));
    // A line as the text's own layout makes it, also before there is any text.
    QTextLayout layout(QStringLiteral("0"), font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const int height = line.isValid() ? qRound(line.height()) : 0;
    m.lineHeight = height > 0 ? height : fm.lineSpacing();
    return m;
}

void DumpEdit::keyPressEvent(QKeyEvent* e) {
    if (!mask_) return;
    // Tab does not become input for the mask; the ignored event goes on to the parent widget.
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
        e->ignore();
        return;
    }
    // A key that comes while the dump's own write waits is taken after it: a unit is written whole.
    if (DeferInput(e)) return;
    // The menu opens before an InputScope exists. Inside one, its event loop would count as input
    // under way, and the dump's other input would be held back until the menu closed.
    if (e->key() == Qt::Key_Menu || (e->key() == Qt::Key_F10 && (e->modifiers() & Qt::ShiftModifier))) {
        ShowContextMenu(viewport()->mapToGlobal(cursorRect().bottomLeft()));
        return;
    }
    InputScope scope(*this);
    TakeSelection();
    const bool shift = (e->modifiers() & Qt::ShiftModifier) != 0;
    switch (mask_->HandleKeyDown(KeyOf(e->key()), shift)) {
        case MaskKeyResult::kExtendSelection:
            // Here Qt extends the selection itself and the model takes it over afterwards, the
            // reverse of the handled case, where the model's selection goes to the control.
            QPlainTextEdit::keyPressEvent(e);
            TakeSelection();
            return;
        case MaskKeyResult::kHandled: ShowSelection(); return;
        case MaskKeyResult::kNotHandled: break;
    }
    // Unhandled shortcuts stop here, because their text can be a control character: Ctrl+B, for
    // instance, may carry code 2.
    if (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return;
    Type(e->text());
}

// Goes by whole code points, so a surrogate pair counts as one character. The selection is
// exchanged around each one because it may move the caret: with A5, the 5 must land where the A
// left it.
void DumpEdit::Type(const QString& text) {
    for (char32_t c : text.toStdU32String()) {
        TakeSelection();
        mask_->HandleChar(c);
        ShowSelection();
    }
}

void DumpEdit::inputMethodEvent(QInputMethodEvent* e) {
    // Accepted even when there is no mask or the event is deferred. Just the committed text is
    // typed; text still being composed is not shown.
    e->accept();
    if (!mask_ || DeferInput(e)) return;
    InputScope scope(*this);
    Type(e->commitString());
}

void DumpEdit::mousePressEvent(QMouseEvent* e) {
    // Focus is taken before the tests below, so a right click or a deferred press still brings the
    // keys to the dump.
    setFocus(Qt::MouseFocusReason);
    if (!mask_ || e->button() != Qt::LeftButton || DeferInput(e)) return;
    InputScope scope(*this);
    const int margin = static_cast<int>(document()->documentMargin());
    const QTextBlock first = firstVisibleBlock();
    const int top =
        first.isValid() ? static_cast<int>(blockBoundingGeometry(first).translated(contentOffset()).top()) : 0;
    const QPoint at = e->position().toPoint();
    mask_->HandleLButtonDown(at.x() - static_cast<int>(contentOffset().x()) - margin, at.y() - top);
    ShowSelection();
}

// Handled as one more press, so Qt's selection of a whole word does not happen.
void DumpEdit::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void DumpEdit::wheelEvent(QWheelEvent* e) {
    // The wheel does not scroll the dump.
    e->accept();
}

void DumpEdit::contextMenuEvent(QContextMenuEvent* e) { ShowContextMenu(e->globalPos()); }

void DumpEdit::ShowContextMenu(const QPoint& global) {
    if (!mask_) return;
    QMenu menu(tr("Memory"), this);
    if (menuPrefix_) menuPrefix_(menu);
    for (const MenuRow& row : kMemoryMenu) {
        QAction* action = menu.addAction(tr(row.text));
        action->setObjectName(QString::number(row.id));
        action->setEnabled(mask_->IsCommandEnabled(row.id));
        const unsigned id = row.id;
        QObject::connect(action, &QAction::triggered, this, [this, id] { mask_->OnCommand(id); });
    }
    menu.exec(global);
}

// ---- MemoryDock ----

DumpWindowControls MakeDumpWindowControls(const SlotSpec& spec, QWidget* body, std::function<void(uint32_t)> go,
                                          std::function<void()> invalid) {
    DumpWindowControls c;
    const QString label = spec.label ? QString::fromUtf8(spec.label) : QString();
    c.header = new QLabel(label, body);
    c.header->setObjectName(QString::number(kMemoryHeaderId));
    c.header->setFont(QFont("Arial", kHeaderPointSize));
    c.header->setAccessibleName(label);
    c.header->setAutoFillBackground(true);
    c.header->setBackgroundRole(QPalette::Button);
    c.address = new AddressEdit(std::move(go), std::move(invalid), body);
    // The label may be null and is then an empty string; the title takes its place so that the bar
    // still has a spoken name.
    c.address->setAccessibleName(label.isEmpty() ? QString(spec.title) : label);
    c.dump = new DumpEdit(body);
    c.dump->setObjectName(QString::number(kMemoryDumpId));
    c.dump->setAccessibleName(spec.title);
    c.dump->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QTextCharFormat changed;
    changed.setForeground(kChangedColour);
    c.dump->SetStyleFormat(kChangedStyle, changed);
    c.bar = new QScrollBar(Qt::Vertical, body);
    c.bar->setAccessibleName(QString(spec.title) + " scroll bar");
    return c;
}

// The height asked for is at least 200: a slot with 120 gets 200, one with 300 keeps 300.
MemoryDock::MemoryDock(const SlotSpec& spec, MemoryServices& services, MemoryDialogs* dialogs, QWidget* parent)
    : DockBar(static_cast<unsigned>(spec.slot), spec.title, QSize(560, std::max(spec.height, 200)), parent),
      services_(services) {
    setAccessibleName(spec.title);
    auto* body = new QWidget(this);
    const DumpWindowControls controls = MakeDumpWindowControls(
        spec, body,
        [this](uint32_t a) {
            // Going to an address reads the target: not inside another command's wait.
            if (WindowCommandMayRun(this)) GoToAddress(a);
        },
        [this] { services_.ShowWarning(res::LoadString(res::IDS_INVALID_ADDRESS_EXPRESSION)); });
    header_ = controls.header;
    address_ = controls.address;
    dump_ = controls.dump;
    bar_ = controls.bar;
    dump_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(header_, 0, 0);
    // The address bar spans columns 1 and 2 and so reaches over the scroll bar, while the dump
    // spans columns 0 and 1 beneath the header.
    grid->addWidget(address_, 0, 1, 1, 2);
    grid->addWidget(dump_, 1, 0, 1, 2);
    grid->addWidget(bar_, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    setWidget(body);
    setFocusProxy(dump_);

    // Needs the dump's model, so the controls come first. Until SetMask below, the dump drops its
    // input, so the range and access settings are in place before a key can reach the mask.
    mask_ = std::make_unique<NrMemMask>(dump_->Model(), static_cast<MemMaskHost&>(*this), services);
    mask_->SetDialogs(dialogs);
    mask_->SetCommandGate(CommandGateOf(parent));
    if (spec.base) mask_->SetRangeStart(*spec.base);
    mask_->SetRangeSize(spec.length);
    mask_->SetReadCode(spec.readCode);
    mask_->SetWriteCode(spec.writeCode);
    mask_->SetOffline(true);
    dump_->SetMask(mask_.get());
    // This signal comes from slider actions, not from setValue, so a position set by SetScrollBar
    // does not return as a scroll by the user.
    QObject::connect(bar_, &QAbstractSlider::actionTriggered, this, [this](int action) { OnScrollAction(action); });
    QObject::connect(bar_, &QAbstractSlider::sliderReleased, this, [this] {
        mask_->UserScroll(ScrollCode::kThumb, static_cast<uint32_t>(bar_->value()) * barScale_);
        dump_->ShowSelection();
    });
    LayOut();
}

// Members are destroyed before the child widgets, so the dump outlives the mask and must let go of
// its pointer first.
MemoryDock::~MemoryDock() { dump_->SetMask(nullptr); }

int HeaderRowHeight(const AddressEdit& address, const QFont& dumpFont) {
    // One and a half text heights plus both margins: a font 16 high with a margin of 4 gives 16 +
    // 8 + 8 = 32.
    const int h = QFontMetrics(dumpFont).height();
    return h + h / 2 + 2 * static_cast<int>(address.document()->documentMargin());
}

void SizeHeaderRow(QLabel& header, AddressEdit& address, const QFont& dumpFont) {
    // Set first, because the header copies the bar's height below.
    address.setFixedHeight(HeaderRowHeight(address, dumpFont));
    // A character's room after the text keeps it off the address bar.
    const QFontMetrics own(header.font());
    header.setFixedSize(own.horizontalAdvance(header.text()) + own.averageCharWidth() +
                            header.contentsMargins().left() + header.contentsMargins().right(),
                        address.height());
}

void MemoryDock::LayOut() { SizeHeaderRow(*header_, *address_, dump_->font()); }

void MemoryDock::resizeEvent(QResizeEvent* e) {
    DockBar::resizeEvent(e);
    if (isVisible()) Refresh();
}

void MemoryDock::Refresh() {
    LayOut();
    // A later RefreshView passes this false on to ReloadAndShow, unless the flag has been set
    // again by then.
    valuesValid_ = false;
    mask_->Refresh();
    dump_->ShowSelection();
}

void MemoryDock::RefreshView() {
    mask_->ReloadAndShow(valuesValid_);
    dump_->ShowSelection();
}

void MemoryDock::SetCellSize(int hexDigits) {
    SetDisplayWidth(hexDigits);
    // Four or more digits make a unit of 2, fewer a unit of 1: cells of 2 digits get 1, cells of 4
    // get 2.
    mask_->SetUnitWidth(hexDigits >= 4 ? 2 : 1);
}

// Just 1 and 4 pass through; any other kind, 0 included, becomes 2.
void MemoryDock::SetDisplayWidth(int kind) { mask_->SetDisplayWidth(kind == 1 || kind == 4 ? kind : 2); }

bool MemoryDock::GoToAddress(uint32_t address) {
    // The mask wants an offset: with a range start of 0x2000, address 0x2010 becomes 0x10. An
    // address below the start wraps to a very large offset. When the mask refuses, the bar's text
    // stays as it is.
    if (!mask_->GoToAddress(address - mask_->GetRangeStart())) return false;
    dump_->ShowSelection();
    address_->setPlainText(QString::fromStdString(FormatAddressText(address)));
    return true;
}

// This is the edit's own hidden bar, not bar_. QPlainTextEdit counts it in lines, so its value is
// the line itself.
int MemoryDock::FirstVisibleLine() { return dump_->verticalScrollBar()->value(); }

void MemoryDock::SetFirstVisibleLine(int line) { dump_->verticalScrollBar()->setValue(line); }

void MemoryDock::SetScrollBar(uint32_t max, uint32_t page, uint32_t position) {
    // The bar's positions are ints: a larger range steps several units at a time.
    barScale_ = max > static_cast<uint32_t>(INT_MAX) ? max / static_cast<uint32_t>(INT_MAX) + 1 : 1;
    // Computed in 64 bits because max + 1 overflows at 0xFFFFFFFF. There barScale_ is 3, and a
    // page of 256 gives 4294967040 / 3 = 1431655680, which fits an int. A page larger than the
    // range gives 0. The release handler multiplies by the same scale to get back to units.
    const uint64_t top = static_cast<uint64_t>(max) + 1 > page ? static_cast<uint64_t>(max) + 1 - page : 0;
    bar_->setRange(0, static_cast<int>(top / barScale_));
    bar_->setPageStep(std::max(static_cast<int>(page / barScale_), 1));
    bar_->setSingleStep(1);
    bar_->setValue(static_cast<int>(position / barScale_));
    bar_->setSliderPosition(static_cast<int>(position / barScale_));
}

void MemoryDock::OnScrollAction(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: mask_->UserScroll(ScrollCode::kLineDown); break;
        case QAbstractSlider::SliderSingleStepSub: mask_->UserScroll(ScrollCode::kLineUp); break;
        case QAbstractSlider::SliderPageStepAdd: mask_->UserScroll(ScrollCode::kPageDown); break;
        case QAbstractSlider::SliderPageStepSub: mask_->UserScroll(ScrollCode::kPageUp); break;
        case QAbstractSlider::SliderToMinimum: mask_->UserScroll(ScrollCode::kThumb, 0); break;
        case QAbstractSlider::SliderToMaximum:
            // The last unit of the range; an empty range gives 0, since 0 - 1 would wrap to the
            // largest value.
            mask_->UserScroll(ScrollCode::kThumb, mask_->GetRangeSize() == 0 ? 0 : mask_->GetRangeSize() - 1);
            break;
        default: return;  // thumb tracking moves nothing until the thumb is released
    }
    dump_->ShowSelection();
}

void MemoryDock::ShowAddressInBar(uint32_t offset) {
    // Turns the offset back into an address: start 0x8000 and offset 0x20 show 0x8020. While the
    // mask is still being constructed, mask_ is null and the bare offset is shown.
    address_->setPlainText(QString::fromStdString(FormatAddressText(mask_ ? mask_->GetRangeStart() + offset : offset)));
}

void MemoryDock::SetReadOnly(bool readOnly) {
    // Must come first, since setReadOnly replaces the interaction flags. When editing is allowed
    // again, it restores the editing flags by itself.
    dump_->setReadOnly(readOnly);
    // The caret stays for moving about while offline.
    if (readOnly) dump_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
}

}  // namespace nwb::qt
