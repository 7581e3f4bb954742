/*
 * Puts two Qt dialogs over toolkit-free models: one composes the watch list from the program's
 * symbols, the other writes a value to a symbol. Each user action changes the model first, and the
 * controls are then filled again from it, so the model holds the state and the widgets mirror it.
 * The list dialog hands its outcome over through Result after it is accepted. The value dialog
 * stays open beside other commands, so it asks the command gate on a timer to set its buttons and
 * once more before each write.
 */
#include "ide/views/qt/watch_dialogs_qt.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ide/views/qt/window_command_gate_qt.h"
#include "platform/ui/command_binder.h"

namespace nwb::qt {
namespace {

// These numbers, written in decimal, become the object names of the dialogs and their controls, so
// a widget can be found by its number. The symbols number serves both dialogs.
constexpr int kAddTemplate = 226;
constexpr int kWatchListId = 1010, kSymbolsId = 1180, kAddOneId = 1017, kAddAllId = 1177, kRemoveId = 1176,
              kRemoveAllId = 1178;
constexpr int kEditTemplate = 3922;
constexpr int kValueId = 1002, kHexId = 1184, kDecId = 1185, kApplyId = 1181;

QPushButton* Button(const QString& text, int id, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::number(id));
    return b;
}

}  // namespace

// The widgets are built with the dialog as parent, which frees them, and the watch list is drawn
// through Reload. The passed list is not changed from here; the caller takes Result when the
// dialog is accepted.
WatchAddDialog::WatchAddDialog(const std::vector<std::string>& symbols, const std::vector<std::string>& watchList,
                               QWidget* parent)
    : QDialog(parent), model_(symbols, watchList), watch_(new QListWidget(this)), symbols_(new QListWidget(this)) {
    setObjectName(QString::number(kAddTemplate));
    setWindowTitle("Watch Variables");
    watch_->setObjectName(QString::number(kWatchListId));
    symbols_->setObjectName(QString::number(kSymbolsId));
    auto* watchLabel = new QLabel("&Watch list:", this);
    // The buddy gives the label's underlined letter a target: Alt+W moves the focus to the list.
    watchLabel->setBuddy(watch_);
    auto* symbolsLabel = new QLabel("&Symbols:", this);
    symbolsLabel->setBuddy(symbols_);
    watch_->setAccessibleName("Watch list");
    symbols_->setAccessibleName("Symbols");
    auto* addOne = Button("<<", kAddOneId, this);
    // The caption is two signs only, so a screen reader gets words instead.
    addOne->setAccessibleName("Add the symbol");
    auto* addAll = Button("Add All", kAddAllId, this);
    auto* remove = Button("Remove", kRemoveId, this);
    auto* removeAll = Button("Remove All", kRemoveAllId, this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* middle = new QVBoxLayout;
    for (QPushButton* b : {addOne, addAll, remove, removeAll}) middle->addWidget(b);
    middle->addStretch();
    auto* grid = new QGridLayout(this);
    grid->addWidget(watchLabel, 0, 0);
    grid->addWidget(symbolsLabel, 0, 2);
    grid->addWidget(watch_, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(symbols_, 1, 2);
    grid->addWidget(buttons, 2, 0, 1, 3);
    connect(addOne, &QPushButton::clicked, this, [this] {
        // Without a current symbol nothing is added, and the reload just clears the selection.
        if (QListWidgetItem* item = symbols_->currentItem()) model_.AddSymbol(item->text().toStdString());
        Reload(std::nullopt);
    });
    connect(addAll, &QPushButton::clicked, this, [this] {
        model_.AddAll();
        Reload(std::nullopt);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // Qt reports -1 for no current row, which becomes an empty optional rather than a huge
        // unsigned index. The model answers with the row to select after the removal.
        const int row = watch_->currentRow();
        Reload(model_.Remove(row < 0 ? std::nullopt : std::optional<size_t>(static_cast<size_t>(row))));
    });
    connect(removeAll, &QPushButton::clicked, this, [this] {
        model_.RemoveAll();
        Reload(std::nullopt);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The symbols are filled in once, as no button changes them; only the watch list is drawn
    // again. Selecting the first one lets "<<" work straight away.
    for (const std::string& s : model_.Symbols()) symbols_->addItem(QString::fromStdString(s));
    if (symbols_->count() > 0) symbols_->setCurrentRow(0);
    Reload(std::nullopt);
}

// Rows are added in the model's order, which Remove relies on when it passes a row number back.
// The selection is set after the refill, since clearing drops it; -1 leaves no row current.
void WatchAddDialog::Reload(std::optional<size_t> selected) {
    watch_->clear();
    for (const std::string& s : model_.WatchList()) watch_->addItem(QString::fromStdString(s));
    watch_->setCurrentRow(selected ? static_cast<int>(*selected) : -1);
}

// Shows one symbol's value for editing. The owner is taken by reference and must outlive the
// dialog, and refuse must hold a callable, because calling an empty std::function throws.
WatchEditDialog::WatchEditDialog(WatchVariableList& owner, std::vector<std::string> symbols, const std::string& symbol,
                                 const std::string& value, bool editable, bool decimal, Refusal refuse, QWidget* parent)
    : QDialog(parent),
      model_(owner, std::move(symbols), symbol, value, editable, decimal),
      refuse_(std::move(refuse)),
      symbol_(new QComboBox(this)),
      value_(new QLineEdit(this)),
      hex_(new QRadioButton("Hex", this)),
      dec_(new QRadioButton("Dec", this)) {
    setObjectName(QString::number(kEditTemplate));
    setWindowTitle("Edit Symbol");
    // Closing frees the dialog, so it has to be created with new, and a plain pointer kept past
    // the close would dangle.
    setAttribute(Qt::WA_DeleteOnClose);
    symbol_->setObjectName(QString::number(kSymbolsId));
    value_->setObjectName(QString::number(kValueId));
    hex_->setObjectName(QString::number(kHexId));
    dec_->setObjectName(QString::number(kDecId));
    auto* symbolLabel = new QLabel("&Symbol:", this);
    symbolLabel->setBuddy(symbol_);
    auto* valueLabel = new QLabel("&Value:", this);
    valueLabel->setBuddy(value_);
    symbol_->setAccessibleName("Symbol");
    value_->setAccessibleName("Value");
    auto* apply = Button("Apply", kApplyId, this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addButton(apply, QDialogButtonBox::ApplyRole);
    auto* grid = new QGridLayout(this);
    grid->addWidget(symbolLabel, 0, 0);
    grid->addWidget(symbol_, 0, 1, 1, 2);
    grid->addWidget(valueLabel, 1, 0);
    grid->addWidget(value_, 1, 1, 1, 2);
    grid->addWidget(hex_, 2, 1);
    grid->addWidget(dec_, 2, 2);
    grid->addWidget(buttons, 3, 0, 1, 3);
    // The symbols go in before Show, which looks the current one up among them.
    for (const std::string& s : model_.Symbols()) symbol_->addItem(QString::fromStdString(s));
    Show();
    // activated is emitted for a choice by the user, not for setCurrentIndex, so Show can set the
    // box without coming back here. The model's value then replaces whatever was in the field.
    connect(symbol_, &QComboBox::activated, this, [this](int index) {
        model_.ChooseSymbol(symbol_->itemText(index).toStdString());
        Show();
    });
    connect(hex_, &QRadioButton::clicked, this, [this] {
        // The typed text goes into the model before the radix changes, because Show rewrites the
        // field from the model and text not yet stored would be lost. clicked is not emitted by
        // setChecked, so Show does not trigger this again.
        model_.SetValue(value_->text().toStdString());
        model_.SetRadix(false);
        Show();
    });
    connect(dec_, &QRadioButton::clicked, this, [this] {
        model_.SetValue(value_->text().toStdString());
        model_.SetRadix(true);
        Show();
    });
    // Both pointers must be set before UpdateStates is first called below, as it uses them without
    // a test.
    ok_ = buttons->button(QDialogButtonBox::Ok);
    apply_ = apply;
    auto* states = new QTimer(this);
    // As often as the main window asks its commands' states.
    states->setInterval(platform::ui::kIdleUpdateMs);
    connect(states, &QTimer::timeout, this, [this] { UpdateStates(); });
    states->start();
    UpdateStates();
    connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // A closed gate or a refused value keeps the dialog open, so the typed text is not lost.
        if (Apply()) close();
    });
    // Cancel just closes; a value already written with Apply stays written.
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { close(); });
}

void WatchEditDialog::Show() {
    // findText gives -1 for a symbol that is not in the list, which leaves the box with no entry
    // selected.
    symbol_->setCurrentIndex(symbol_->findText(QString::fromStdString(model_.Symbol())));
    value_->setText(QString::fromStdString(model_.Value()));
    value_->setEnabled(model_.IsEditable());
    // The two buttons exclude each other, and the checked one cannot be unchecked directly. Going
    // from hex to decimal, this line has no effect and the next one checks Dec, which unchecks
    // Hex.
    hex_->setChecked(!model_.IsDecimal());
    dec_->setChecked(model_.IsDecimal());
}

// The buttons can lag behind the gate by up to one timer tick, which is why Apply asks the gate
// itself instead of relying on them.
void WatchEditDialog::UpdateStates() {
    const bool mayRun = WindowCommandMayRun(this);
    ok_->setEnabled(mayRun);
    apply_->setEnabled(mayRun);
}

// Returns true when the value was written. A closed gate returns false without a message and
// before the model is touched.
bool WatchEditDialog::Apply() {
    // The dialog stays open across other commands: its write takes the rule at OK and Apply.
    if (!WindowCommandMayRun(this)) return false;
    model_.SetValue(value_->text().toStdString());
    // Both failures keep the dialog open with the focus back in the field, and differ in the
    // message passed to refuse_.
    switch (model_.Apply()) {
        case WatchWrite::kWritten: break;
        case WatchWrite::kNotValid:
            refuse_(kValueNotValid);
            value_->setFocus();
            return false;
        case WatchWrite::kRefused:
            // The dialog stays with the typed value; the window shows the target's.
            refuse_(kValueNotWritten);
            value_->setFocus();
            return false;
    }
    // After a write the focus returns to the window behind, also when the dialog stays open after
    // Apply. A dialog without a parent skips this.
    if (parentWidget()) parentWidget()->setFocus();
    return true;
}

}  // namespace nwb::qt
