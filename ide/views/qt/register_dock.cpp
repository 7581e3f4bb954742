/*
 * Shows a register window's model in Qt: a header above one mask control, or above a tab widget
 * with a mask control per bank. ShowModel carries the model to the screen, first matching the tabs
 * to the banks and then loading text, colours and read-only state into each control. In the other
 * direction, typing, tab changes, focus and resizing are passed to the RegisterWindow base. The
 * position of a control in edits_ is its mask or bank number throughout, and syncing_ keeps tab
 * changes made by the code from being taken for the user's.
 */
#include "ide/views/qt/register_dock.h"

#include <algorithm>

#include <QEvent>
#include <QFontMetrics>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ide/views/qt/window_command_gate_qt.h"

namespace nwb::qt {
namespace {

// The mask control's character formats: the colours of the register windows.
enum Style : uint8_t { kPlain = 0, kChanged = 1, kReadOnly = 2, kTyped = 3 };

// Turns a model colour into the style number registered on each control in the constructor; a
// colour outside the three is shown plain.
uint8_t StyleOf(uint32_t rgb) {
    switch (rgb) {
        case kChangedColour: return kChanged;
        case kReadOnlyColour: return kReadOnly;
        case kTypedColour: return kTyped;
        default: return kPlain;
    }
}

QTextCharFormat Colour(uint32_t rgb) {
    QTextCharFormat format;
    // fromRgb ignores the alpha byte, so a plain 0xRRGGBB value comes out opaque.
    format.setForeground(QColor::fromRgb(rgb));
    return format;
}

}  // namespace

RegisterDock::RegisterDock(const SlotSpec& spec, RegisterWindowKind kind, RegisterAccess& access, QWidget* parent)
    : DockBar(static_cast<unsigned>(spec.slot), spec.title, QSize(420, spec.height), parent),
      RegisterWindow(kind, access, spec.slot),
      header_(new QLabel) {
    setAccessibleName(spec.title);
    // The gate is taken from the parent, so the dock follows the same rule on when commands may
    // run as the window it sits in.
    SetCommandGate(CommandGateOf(parent));
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    header_->setObjectName(QString::number(Model().HeaderId()));
    header_->setText(QString::fromStdString(Model().Header()));
    header_->setFont(QFont("Arial", 10));
    // A long header wraps in a narrow dock rather than being cut.
    header_->setWordWrap(true);
    // Read under the window's one name: the header's text is another spelling of it, or the family's.
    header_->setAccessibleName(spec.title);
    layout->addWidget(header_);
    // A control is made for every mask up front, also for banks that have no tab at the moment, so
    // a mask number can index edits_ at any time.
    for (int m = 0; m < Model().MaskCount(); ++m) {
        auto* edit = new MaskEdit;
        edit->setObjectName(QString::number(Model().MaskId(m)));
        edit->SetStyleFormat(kChanged, Colour(kChangedColour));
        edit->SetStyleFormat(kReadOnly, Colour(kReadOnlyColour));
        edit->SetStyleFormat(kTyped, Colour(kTypedColour));
        // m is captured by value; a reference to the loop variable would be dangling by the time a
        // digit is typed.
        edit->SetEditedHandler([this, m] { Typed(m); });
        edit->installEventFilter(this);
        FilterByMask(edit->Model(), Model().Mask(m));
        edits_.push_back(edit);
    }
    if (Model().IsBanked()) {
        tabs_ = new QTabWidget;
        tabs_->setObjectName(QString::number(kBankTabWindowId));
        tabs_->setAccessibleName(spec.title);
        // Qt also emits this while SyncTabs inserts, moves and removes tabs, and with -1 when the
        // last tab goes. Neither is a choice by the user, so neither reaches the model.
        QObject::connect(tabs_, &QTabWidget::currentChanged, tabs_, [this](int index) {
            if (!syncing_ && index >= 0) SelectTab(index);
        });
        layout->addWidget(tabs_, 1);
    } else {
        // Without banks the first control fills the dock, so the model must have at least one
        // mask.
        edits_.front()->setAccessibleName(spec.title);
        layout->addWidget(edits_.front(), 1);
    }
    setWidget(body);
    // The first picture is drawn last, because it needs the header, the controls and the tab
    // widget in place.
    ShowModel();
}

MaskEdit* RegisterDock::CurrentEdit() {
    if (!tabs_) return edits_.front();
    // A negative bank means that no tab is current, and the callers get null.
    const int bank = Model().Tabs().CurrentBank(-1);
    return bank >= 0 ? edits_[static_cast<size_t>(bank)] : nullptr;
}

// Brings the tabs in line with the model's bank list in two passes: drop the pages whose bank has
// gone, then insert or move the rest into order. With tabs for banks 0 and 1 and a list of 0 and
// 2, the first pass removes 1, and the second leaves 0 in place and inserts 2 at index 1.
void RegisterDock::SyncTabs() {
    syncing_ = true;
    const std::vector<int>& banks = Model().Tabs().Banks();
    // Tabs are matched to banks by their page, never by index.
    for (int i = tabs_->count() - 1; i >= 0; --i) {
        // The page's position in edits_ gives its bank. The loop runs from the back so that a
        // removal does not shift the tabs still to be visited.
        const auto it = std::find(edits_.begin(), edits_.end(), tabs_->widget(i));
        const int bank = static_cast<int>(it - edits_.begin());
        if (std::find(banks.begin(), banks.end(), bank) == banks.end()) tabs_->removeTab(i);
    }
    for (size_t i = 0; i < banks.size(); ++i) {
        MaskEdit* edit = edits_[static_cast<size_t>(banks[i])];
        const QString caption = QString::fromStdString(Model().Caption(banks[i]));
        const int at = tabs_->indexOf(edit);
        if (at < 0) {
            tabs_->insertTab(static_cast<int>(i), edit, caption);
        } else {
            // After each round, tabs 0 to i stand in the order of the list, so a page found
            // elsewhere lies further right and is moved left. The tab widget moves the page along
            // with its tab.
            if (at != static_cast<int>(i)) tabs_->tabBar()->moveTab(at, static_cast<int>(i));
            tabs_->setTabText(static_cast<int>(i), caption);
        }
        edit->setAccessibleName(caption);
    }
    // With no banks there is no tab to select. Otherwise the model's choice wins over whichever
    // tab Qt made current during the changes.
    if (!banks.empty()) tabs_->setCurrentIndex(Model().Tabs().ActiveIndex());
    syncing_ = false;
}

void RegisterDock::ShowMask(int m) {
    MaskEdit& edit = *edits_[static_cast<size_t>(m)];
    const RegisterMask& mask = Model().Mask(m);
    // Offline the cells hold no values: nothing to cut or paste, as in the memory windows. The
    // caret stays for moving about.
    if (edit.isReadOnly() != mask.IsOffline()) {
        edit.setReadOnly(mask.IsOffline());
        // Set after setReadOnly, which resets the interaction flags itself; the keyboard flag is
        // what lets the caret move by keys.
        if (mask.IsOffline()) edit.setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    }
    MaskModel& model = edit.Model();
    LoadMaskModel(model, mask);
    // Old colours are cleared before the runs are set, or a register that is no longer changed
    // would keep its mark. A run at position 4 with length 2 is passed as 4 to 6, the end being
    // one past its last character. Rendering comes last, once text and styles agree.
    model.ClearStyles();
    for (const ColourRun& run : mask.Colours()) model.SetStyle(run.position, run.position + run.length, StyleOf(run.rgb));
    edit.Render();
    // Rows readable as text, with the changed and read-only state in words.
    QStringList rows;
    for (const std::string& row : mask.RowTexts()) rows << QString::fromStdString(row);
    edit.setAccessibleDescription(rows.join("; "));
}

void RegisterDock::ShowModel() {
    if (tabs_) SyncTabs();
    // Masks without a tab are loaded too, so a bank is already up to date when its tab appears.
    for (int m = 0; m < Model().MaskCount(); ++m) ShowMask(m);
}

void RegisterDock::Typed(int m) {
    MaskModel& model = edits_[static_cast<size_t>(m)]->Model();
    // The edit mark is taken off before the text is handed on, and what goes on is the control's
    // whole text, not the single digit.
    model.ClearEdited();
    WriteShownText(m, model.Text());
}

int RegisterDock::CharsPerRow() {
    MaskEdit* edit = CurrentEdit();
    // With no tab in view the first control still supplies the font to measure.
    if (!edit) edit = edits_.front();
    const int advance = QFontMetrics(edit->font()).horizontalAdvance(QLatin1Char('0'));
    if (advance <= 0) return 0;
    // A control not laid out yet (a hidden tab) takes the dock's width less its frame.
    constexpr int kFrame = 24;
    const int pixels = edit->isVisible() ? edit->viewport()->width() : width() - kFrame;
    // With a dock 420 pixels wide and digits 8 wide, a hidden control counts (420 - 24) / 8 = 49
    // characters. The lower bound of 1 keeps a very narrow dock apart from the 0 returned for a
    // font without width.
    return std::max(1, pixels / advance);
}

void RegisterDock::resizeEvent(QResizeEvent* e) {
    DockBar::resizeEvent(e);
    // Runs after the base class has handled the event, since the count depends on the current
    // widths.
    Resize(CharsPerRow());
}

bool RegisterDock::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusIn) {
        // The filter may see objects other than the mask controls; these are not found and pass
        // through. The event goes on to the base class in either case, so the control still takes
        // the focus.
        const auto it = std::find(edits_.begin(), edits_.end(), watched);
        if (it != edits_.end()) FocusMask(static_cast<int>(it - edits_.begin()));
    }
    return DockBar::eventFilter(watched, e);
}

}  // namespace nwb::qt
