/*
 * Keeps a page vector, a stacked widget and a tab bar in step by index; the stack's current index
 * is the active page. Tab clicks, tab keys, Back and Next lead to SetActivePage, which asks the
 * old page, switches, then tells the new one. OK and Finish ask the active page before closing,
 * while Cancel closes without asking. switching_ marks tab changes made by the sheet itself, so
 * the tab bar's signal does not start another switch.
 */
#include "platform/ui/property_sheet.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

namespace platform::ui {

PropertySheet::PropertySheet(const QString& caption, QWidget* parent) : QDialog(parent) {
    setWindowTitle(caption);
    tabs_ = new QTabBar(this);
    stack_ = new QStackedWidget(this);
    ok_ = new QPushButton(tr("OK"), this);
    cancel_ = new QPushButton(tr("Cancel"), this);
    back_ = new QPushButton(tr("< &Back"), this);
    next_ = new QPushButton(tr("&Next >"), this);
    finish_ = new QPushButton(tr("&Finish"), this);
    // The names are numbers as text; those of OK, Cancel, Back and Finish equal the matching
    // result constants.
    ok_->setObjectName("1");
    cancel_->setObjectName("2");
    back_->setObjectName("12323");
    next_->setObjectName("12324");
    finish_->setObjectName("12325");
    apply_ = new QPushButton(tr("&Apply"), this);
    apply_->setObjectName("12321");
    apply_->hide();
    ok_->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {back_, next_, finish_, ok_, cancel_, apply_}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    auto* tabbed = new QVBoxLayout;
    tabbed->addWidget(tabs_);
    tabbed->addWidget(stack_, 1);
    body_ = new QHBoxLayout;
    body_->addLayout(tabbed, 1);
    layout->addLayout(body_, 1);
    layout->addLayout(buttons);

    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        // When this signal comes the tab bar has already moved, while the stack still holds the
        // page being left.
        if (switching_ || index == stack_->currentIndex()) return;
        if (!SetActivePage(index)) {
            // The page refused, so the bar is put back on the tab of the page still shown.
            switching_ = true;
            tabs_->setCurrentIndex(stack_->currentIndex());
            switching_ = false;
        }
    });
    connect(ok_, &QPushButton::clicked, this, [this] { Finish(kResultOk); });
    connect(cancel_, &QPushButton::clicked, this, [this] { done(kResultCancel); });
    connect(back_, &QPushButton::clicked, this, [this] { Back(); });
    connect(next_, &QPushButton::clicked, this, [this] { Next(); });
    connect(finish_, &QPushButton::clicked, this, [this] { Finish(kResultWizardFinish); });
    connect(apply_, &QPushButton::clicked, this, [this] {
        // Asks the page as leaving it would, but the sheet stays open on it and OnSetActive is not
        // called again.
        if (ActiveIndex() >= 0 && !pages_[static_cast<size_t>(ActiveIndex())]->OnKillActive()) return;
        if (onApply_) onApply_();
    });
    // The keys of every property sheet: Ctrl+Tab and Ctrl+PageDown to the next
    // tab, with Shift or PageUp back, round at the ends; as a click on the tab
    // does, so that the page may refuse to be left.
    auto step = [this](int by) {
        if (wizard_ || PageCount() < 2) return;
        // Adding PageCount() keeps the sum from going negative: of 3 pages, back from 0 gives (0 -
        // 1 + 3) % 3 = 2, and forward from 2 gives 0.
        tabs_->setCurrentIndex((ActiveIndex() + by + PageCount()) % PageCount());
    };
    QList<QKeySequence> next = QKeySequence::keyBindings(QKeySequence::NextChild);
    QList<QKeySequence> previous = QKeySequence::keyBindings(QKeySequence::PreviousChild);
    next << QKeySequence(Qt::CTRL | Qt::Key_Tab) << QKeySequence(Qt::CTRL | Qt::Key_PageDown);
    // Shift with Tab may arrive as Backtab, so both forms are bound.
    previous << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab) << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)
             << QKeySequence(Qt::CTRL | Qt::Key_PageUp);
    // One shortcut per key: two on one key would both stay silent.
    QList<QKeySequence> bound;
    for (const auto& [keys, by] : {std::pair{next, 1}, std::pair{previous, -1}}) {
        for (const QKeySequence& key : keys) {
            if (bound.contains(key)) continue;
            bound << key;
            auto* shortcut = new QShortcut(key, this);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, [step, by = by] { step(by); });
        }
    }
    UpdateButtons();
}

void PropertySheet::AddPage(PropertyPage* page, const QString& title) {
    pages_.push_back(page);
    stack_->addWidget(page);
    // The first tab added becomes current at once and signals it.
    switching_ = true;
    tabs_->addTab(title);
    switching_ = false;
    // The stack makes its first page current by itself, without SetActivePage, so the page is told
    // here.
    if (pages_.size() == 1) page->OnSetActive();
    UpdateButtons();
}

// An empty function hides the button again.
void PropertySheet::SetApplyHandler(std::function<void()> apply) {
    onApply_ = std::move(apply);
    apply_->setVisible(static_cast<bool>(onApply_));
}

void PropertySheet::RemoveAllPages() {
    switching_ = true;
    while (!pages_.empty()) {
        PropertyPage* page = pages_.back();
        pages_.pop_back();
        // Pages go from the back, so the size after the pop is the index of the tab to remove:
        // with 3 pages it is 2. OnKillActive is not asked.
        tabs_->removeTab(static_cast<int>(pages_.size()));
        stack_->removeWidget(page);
        // removeWidget only takes the page out of the stack and does not delete it.
        delete page;
    }
    switching_ = false;
    UpdateButtons();
}

void PropertySheet::OpenOnPage(int index) {
    if (index < 0 || index >= PageCount()) return;
    stack_->setCurrentIndex(index);
    switching_ = true;
    tabs_->setCurrentIndex(index);
    switching_ = false;
    // Called even when the page was already the active one, unlike in SetActivePage.
    pages_[static_cast<size_t>(index)]->OnSetActive();
    UpdateButtons();
}

void PropertySheet::SetSidePane(QWidget* pane) {
    pane_ = pane;
    body_->insertWidget(0, pane);
    pane->hide();
    // Kept apart from the pane's isVisible(), which is also false while the sheet itself is not on
    // screen.
    paneShown_ = false;
}

void PropertySheet::ShowSidePane(bool show) {
    // A repeated call must not change the width a second time.
    if (!pane_ || show == paneShown_) return;
    const int shift = pane_->width() + body_->spacing();
    paneShown_ = show;
    pane_->setVisible(show);
    // Off screen only the flag and the pane change; the sheet's width is left alone.
    if (!isVisible()) return;
    if (!show) {
        widthWithPane_ = width();
        // Holds the width the resize can really reach. From 800 with a shift of 206 and a minimum
        // of 650 it is 650, not 594; showing the pane at 650 then restores 800 instead of growing
        // to 856.
        leftAt_ = std::max(width() - shift, minimumWidth());
        resize(width() - shift, height());
        return;
    }
    // Not resized since the pane went: back to the width it had with it (with larger fonts the
    // pages' least width may have kept it wider than the pane's width less).
    resize(width() == leftAt_ ? widthWithPane_ : width() + shift, height());
}

void PropertySheet::SetWizardMode(bool wizard) {
    wizard_ = wizard;
    UpdateButtons();
}

void PropertySheet::SetFinishOnEveryPage(bool on) {
    finishEverywhere_ = on;
    UpdateButtons();
}

int PropertySheet::PageCount() const { return static_cast<int>(pages_.size()); }
int PropertySheet::ActiveIndex() const { return stack_->currentIndex(); }

bool PropertySheet::SetActivePage(int index) {
    // Next on the last page ends here, as its index is past the end.
    if (index < 0 || index >= PageCount()) return false;
    if (index == ActiveIndex()) return true;
    // Asked before anything moves, so a refusal leaves the page, tab and buttons as they were.
    if (ActiveIndex() >= 0 && !pages_[static_cast<size_t>(ActiveIndex())]->OnKillActive()) return false;
    stack_->setCurrentIndex(index);
    switching_ = true;
    tabs_->setCurrentIndex(index);
    switching_ = false;
    pages_[static_cast<size_t>(index)]->OnSetActive();
    // Runs after OnSetActive, so its enabling of Next and Finish overrides what the page set
    // there.
    UpdateButtons();
    return true;
}

void PropertySheet::UpdateButtons() {
    tabs_->setVisible(!wizard_);
    ok_->setVisible(!wizard_);
    back_->setVisible(wizard_);
    next_->setVisible(wizard_);
    finish_->setVisible(wizard_);
    // Without pages both sides are -1, so an empty sheet counts as being on its last page.
    bool last = ActiveIndex() == PageCount() - 1;
    next_->setEnabled(!last);
    finish_->setEnabled(last || finishEverywhere_);
}

void PropertySheet::Back() {
    // Leaving the wizard backwards does not ask the page; going back between pages does.
    if (ActiveIndex() <= 0) {
        done(kResultWizardBack);
        return;
    }
    SetActivePage(ActiveIndex() - 1);
}

void PropertySheet::Next() { SetActivePage(ActiveIndex() + 1); }

void PropertySheet::Finish(int result) {
    // A refusal keeps the dialog open. The index is -1 when there are no pages, and then nobody is
    // asked.
    if (ActiveIndex() >= 0 && !pages_[static_cast<size_t>(ActiveIndex())]->OnKillActive()) return;
    done(result);
}

}  // namespace platform::ui
