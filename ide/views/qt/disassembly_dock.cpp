#include "ide/views/qt/disassembly_dock.h"

#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <climits>
#include <cmath>
#include <functional>

#include "ide/res/strings.h"
#include "ide/views/address_entry.h"
#include "ide/views/qt/window_command_gate_qt.h"
#include "platform/ui/line_extents_accessible.h"

namespace nwb::qt {
namespace {

// Rows the view holds when it opens.
constexpr int kDefaultRows = 12;
const QColor kChangedColour(255, 0, 0);
const QColor kMarkerColour(200, 30, 30);

// The marker column and the filler above it: read-only, without focus or caret, in the
// button-face colour.
QPlainTextEdit* MarkerEdit(QWidget* parent, const QString& name) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(QString::number(kPcMarkerId));
    edit->setAccessibleName(name);
    platform::ui::UseLineExtents(edit);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setTextInteractionFlags(Qt::NoTextInteraction);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setFont(MaskEdit::CellFont());
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    edit->setPalette(palette);
    return edit;
}

// The dock's body: the main window sizes a dock from its body's size hint, which is the view's.
class Body final : public QWidget {
public:
    Body(QWidget* parent, std::function<QSize()> hint) : QWidget(parent), hint_(std::move(hint)) {}
    QSize sizeHint() const override { return hint_ ? hint_() : QWidget::sizeHint(); }
    // The view is going: the plain hint from here on.
    void Forget() { hint_ = nullptr; }

private:
    std::function<QSize()> hint_;
};

}  // namespace

DisassemblyDock::DisassemblyDock(const SlotSpec& spec, MemoryServices& memory, DisassemblyServices& services,
                                 MemoryDialogs* dialogs, QWidget* parent)
    : DockBar(static_cast<unsigned>(spec.slot), spec.title, QSize(), parent),
      services_(services),
      memory_(memory) {
    setAccessibleName(spec.title);
    auto* body = new Body(this, [this] { return mask_ ? BodySizeFor(kDefaultRows) : QSize(); });
    const DumpWindowControls controls = MakeDumpWindowControls(
        spec, body,
        [this](uint32_t a) {
            // Going to an address reads the target: not inside another command's wait.
            if (WindowCommandMayRun(this)) GoToAddress(a);
        },
        [this] { memory_.ShowWarning(res::LoadString(res::IDS_INVALID_ADDRESS_EXPRESSION)); });
    header_ = controls.header;
    address_ = controls.address;
    listing_ = controls.dump;
    bar_ = controls.bar;
    // Lines are wider than most docks: the control scrolls sideways.
    listing_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    filler_ = MarkerEdit(body, tr("PC marker filler"));
    marker_ = MarkerEdit(body, tr("PC marker"));
    pcOutside_ = new QLabel(body);
    pcOutside_->setObjectName("pcOutside");
    pcOutside_->setAccessibleName(tr("PC outside the listing"));
    pcOutside_->setWordWrap(true);
    pcOutside_->hide();
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(filler_, 0, 0);
    grid->addWidget(header_, 0, 1);
    grid->addWidget(address_, 0, 2, 1, 2);
    grid->addWidget(marker_, 1, 0);
    grid->addWidget(listing_, 1, 1, 1, 2);
    grid->addWidget(bar_, 1, 3);
    grid->addWidget(pcOutside_, 2, 0, 1, 4);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(1, 1);
    setWidget(body);
    setFocusProxy(listing_);
    setTabOrder(listing_, address_);

    mask_ = std::make_unique<NrCodeMemMask>(listing_->Model(), static_cast<CodeMemMaskHost&>(*this), memory, services);
    mask_->SetDialogs(dialogs);
    mask_->SetCommandGate(CommandGateOf(parent));
    if (spec.base) mask_->SetRangeStart(*spec.base);
    mask_->SetRangeSize(spec.length);
    mask_->SetReadCode(spec.readCode);
    mask_->SetWriteCode(spec.writeCode);
    mask_->SetOffline(true);
    listing_->SetMask(mask_.get());
    listing_->SetMenuPrefix([this](QMenu& menu) {
        QAction* show = menu.addAction(tr("&Show Current PC Address"));
        show->setObjectName(QString::number(discmd::kShowCurrentPcAddress));
        show->setEnabled(WindowCommandMayRun(this) && mask_->IsShowCurrentPcEnabled());
        QObject::connect(show, &QAction::triggered, this, [this] {
            if (mask_->OnListingCommand(discmd::kShowCurrentPcAddress)) listing_->ShowSelection();
        });
        menu.addSeparator();
    });
    QObject::connect(bar_, &QAbstractSlider::actionTriggered, this, [this](int action) { OnScrollAction(action); });
    QObject::connect(bar_, &QAbstractSlider::sliderReleased, this, [this] {
        mask_->UserScroll(ScrollCode::kThumb, static_cast<uint32_t>(bar_->value()));
        listing_->ShowSelection();
    });
    LayOut();
}

DisassemblyDock::~DisassemblyDock() {
    listing_->SetMask(nullptr);
    static_cast<Body*>(widget())->Forget();
}

void DisassemblyDock::LayOut() {
    SizeHeaderRow(*header_, *address_, listing_->font());
    filler_->setFixedHeight(address_->height());
    marker_->setFixedWidth(MarkerWidth());
    filler_->setFixedWidth(MarkerWidth());
}

int DisassemblyDock::MarkerWidth() const {
    // The marker's rows line up with the listing's: the same font, margin and frame.
    return QFontMetrics(marker_->font()).horizontalAdvance(QLatin1Char('>')) +
           2 * static_cast<int>(marker_->document()->documentMargin()) + 2 * marker_->frameWidth();
}

QSize DisassemblyDock::BodySizeFor(int rows) const {
    const DumpMetrics m = listing_->Metrics();
    const int margins = 2 * static_cast<int>(listing_->document()->documentMargin()) + 2 * listing_->frameWidth();
    // The widest row the family's lines take: the address, its unit columns and the text cells,
    // the caret after them.
    const qreal text = QFontMetricsF(listing_->font()).horizontalAdvance(QString(mask_->LineLength() - 1, QLatin1Char('0')));
    const int row = static_cast<int>(std::ceil(text)) + listing_->cursorWidth();
    const QSize listing(row + margins, rows * m.lineHeight + margins + listing_->horizontalScrollBar()->sizeHint().height());
    // The fixed parts as LayOut makes them in the fonts in use now.
    return {MarkerWidth() + listing.width() + bar_->sizeHint().width(),
            HeaderRowHeight(*address_, listing_->font()) + listing.height()};
}

QSize DisassemblyDock::SizeFor(int rows) const {
    // The dock's own frame and title bar around its body.
    return BodySizeFor(rows) + (QDockWidget::sizeHint() - widget()->sizeHint());
}

QSize DisassemblyDock::sizeHint() const { return SizeFor(kDefaultRows); }

void DisassemblyDock::SetDisassembly(NrDisassembly* binding) {
    mask_->SetDisassembly(binding);
    // The family's rows may be narrower or wider than before.
    updateGeometry();
}

void DisassemblyDock::resizeEvent(QResizeEvent* e) {
    DockBar::resizeEvent(e);
    if (!isVisible()) return;
    Refresh();
    // The marker again beside a PC line that is still in view.
    if (services_.IsDebugging() && !mask_->IsOffline()) ShowCodeAddress(services_.ReadPC(), true);
}

void DisassemblyDock::SetValuesValid(bool valid) {
    valuesValid_ = valid;
    mask_->ClearPcMarker();
}

void DisassemblyDock::SetOffline(bool offline) {
    mask_->SetOffline(offline);
    // Where the PC lay at the last stop is no word for a target that runs.
    if (offline) mask_->ForgetPcOutside();
}

void DisassemblyDock::Refresh() {
    LayOut();
    valuesValid_ = false;
    mask_->RefreshListing();
    listing_->ShowSelection();
}

void DisassemblyDock::RefreshView() {
    mask_->ReloadAndShow(valuesValid_);
    listing_->ShowSelection();
}

void DisassemblyDock::ShowCodeAddress(uint32_t address, bool onlyIfVisible) {
    mask_->ShowCodeAddress(address, onlyIfVisible);
    listing_->ShowSelection();
}

void DisassemblyDock::ShowCurrentPcAddress() {
    mask_->OnShowCurrentPcAddress();
    listing_->ShowSelection();
}

bool DisassemblyDock::GoToAddress(uint32_t address) {
    if (!mask_->GoToAddress(address - mask_->GetRangeStart())) return false;
    listing_->ShowSelection();
    address_->setPlainText(QString::fromStdString(FormatAddressText(address)));
    return true;
}

int DisassemblyDock::FirstVisibleLine() { return listing_->verticalScrollBar()->value(); }

void DisassemblyDock::SetFirstVisibleLine(int line) { listing_->verticalScrollBar()->setValue(line); }

void DisassemblyDock::SetScrollBar(uint32_t max, uint32_t page, uint32_t position) {
    // Steps of ten addresses: a 32-bit range fits the bar's ints.
    bar_->setRange(0, static_cast<int>(std::min<uint32_t>(max, INT_MAX)));
    bar_->setPageStep(std::max(static_cast<int>(page), 1));
    bar_->setSingleStep(1);
    bar_->setValue(static_cast<int>(std::min<uint32_t>(position, INT_MAX)));
    bar_->setSliderPosition(bar_->value());
}

void DisassemblyDock::OnScrollAction(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: mask_->UserScroll(ScrollCode::kLineDown); break;
        case QAbstractSlider::SliderSingleStepSub: mask_->UserScroll(ScrollCode::kLineUp); break;
        case QAbstractSlider::SliderPageStepAdd: mask_->UserScroll(ScrollCode::kPageDown); break;
        case QAbstractSlider::SliderPageStepSub: mask_->UserScroll(ScrollCode::kPageUp); break;
        case QAbstractSlider::SliderToMinimum: mask_->UserScroll(ScrollCode::kThumb, 0); break;
        case QAbstractSlider::SliderToMaximum:
            mask_->UserScroll(ScrollCode::kThumb, static_cast<uint32_t>(bar_->maximum()));
            break;
        default: return;  // thumb tracking moves nothing until the thumb is released
    }
    listing_->ShowSelection();
}

void DisassemblyDock::ShowAddressInBar(uint32_t offset) {
    address_->setPlainText(QString::fromStdString(FormatAddressText(mask_ ? mask_->GetRangeStart() + offset : offset)));
}

void DisassemblyDock::SetReadOnly(bool readOnly) {
    listing_->setReadOnly(readOnly);
    // The caret stays for moving about while offline.
    if (readOnly) listing_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
}

void DisassemblyDock::SetPcOutsideText(const std::string& text) {
    pcOutside_->setText(QString::fromStdString(text));
    pcOutside_->setAccessibleDescription(pcOutside_->text());
    pcOutside_->setVisible(!text.empty());
}

void DisassemblyDock::SetMarkerText(const std::string& text) {
    marker_->setPlainText(QString::fromStdString(text));
    if (text.empty()) {
        marker_->setAccessibleDescription(QString());
        return;
    }
    // Up to the ">" at the end: the rows above it hold blanks only.
    QTextCursor red(marker_->document());
    red.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setForeground(kMarkerColour);
    red.mergeCharFormat(format);
    // The PC line as text, for a screen reader.
    const int row = mask_ ? mask_->PcMarkerRow() : -1;
    const QString line = row >= 0 ? QString::fromStdString(mask_->LineText(mask_->FirstVisible() + row)).trimmed()
                                  : QString();
    marker_->setAccessibleDescription(line.isEmpty() ? QString() : tr("PC: %1").arg(line));
    // The selected PC line is shown from its left edge.
    listing_->horizontalScrollBar()->setValue(0);
}

}  // namespace nwb::qt
