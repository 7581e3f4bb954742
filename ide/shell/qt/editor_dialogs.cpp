/*
 * Holds the small dialogs of the editor: one asks for a line number, the other collects search
 * options. NrGoToDlg moves its number through DataExchange and closes with OK only when the field
 * holds an integer. FindReplaceDialog does no searching itself: each button packs the controls
 * into a FindRequest and hands it to a callback from its creator. Which controls exist depends on
 * the mode, and Request() fills in for the absent ones.
 */
#include "ide/shell/qt/editor_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <string>

#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"

namespace nwb::qt {
namespace {

// The class library's text for an integer field that holds no number.
constexpr const char* kEnterInteger = "Please enter an integer.";

// The buddy link lets the label's mnemonic move the focus to the field. For assistive tools the
// marks come off: "&Go to line number:" becomes "Go to line number".
QLineEdit* LabelledEdit(QFormLayout* form, const QString& label, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    auto* l = new QLabel(label, parent);
    l->setBuddy(edit);
    edit->setAccessibleName(QString(label).remove('&').remove(':'));
    form->addRow(l, edit);
    return edit;
}

}  // namespace

NrGoToDlg::NrGoToDlg(int line, QWidget* parent) : QDialog(parent), line_(line) {
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(tr("Go To"));
    auto* form = new QFormLayout;
    edit_ = LabelledEdit(form, tr("&Go to line number:"), this);
    // The name has to be set before the exchange below, which is given the same id for the field.
    edit_->setObjectName(QString::number(kLineEditId));
    const std::string id = std::to_string(kLineEditId);
    // False is the direction from the variable to the field; accept() passes true to read it back.
    platform::ui::DataExchange load(this, false);
    load.Int(id.c_str(), line_);
    // Selected after loading, so that typing replaces the offered number at once.
    edit_->selectAll();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &NrGoToDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &NrGoToDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Reads into a local first: line_ changes only once the field has given a number, so a failed
// attempt leaves it as it was. The dialog stays open on failure because QDialog::accept is not
// reached.
void NrGoToDlg::accept() {
    int value = line_;
    const std::string id = std::to_string(kLineEditId);
    platform::ui::DataExchange save(this, true);
    save.Int(id.c_str(), value);
    if (save.Failed()) {
        // The message box runs its own event loop, in which the dialog's owner can be destroyed.
        QPointer<NrGoToDlg> self(this);
        platform::ui::ShowMessageBox(this, tr(kEnterInteger), platform::ui::BoxIcon::Warning,
                                     platform::ui::BoxButtons::Ok);
        // Gone with its owner while the box was up: nothing of it is left to touch.
        if (!self) return;
        edit_->setFocus();
        edit_->selectAll();
        return;
    }
    line_ = value;
    QDialog::accept();
}

// Find mode has the direction buttons but no replacement field or replace buttons; replace mode is
// the reverse. The handlers are kept for the dialog's whole life, so whatever they capture must
// last as long.
FindReplaceDialog::FindReplaceDialog(bool replaceMode, const QString& text, Handlers handlers, QWidget* parent)
    : QDialog(parent), handlers_(std::move(handlers)) {
    setWindowTitle(replaceMode ? tr("Replace") : tr("Find"));
    auto* form = new QFormLayout;
    what_ = LabelledEdit(form, tr("Fi&nd what:"), this);
    what_->setText(text);
    if (replaceMode) with_ = LabelledEdit(form, tr("Re&place with:"), this);
    matchCase_ = new QCheckBox(tr("Match &case"), this);
    wholeWord_ = new QCheckBox(tr("Match &whole word only"), this);
    auto* options = new QVBoxLayout;
    options->addWidget(wholeWord_);
    options->addWidget(matchCase_);
    auto* left = new QVBoxLayout;
    left->addLayout(form);
    auto* row = new QHBoxLayout;
    row->addLayout(options);
    if (!replaceMode) {
        auto* direction = new QGroupBox(tr("Direction"), this);
        // The two radio buttons share the group box as parent, which makes them exclude each
        // other.
        up_ = new QRadioButton(tr("&Up"), direction);
        auto* down = new QRadioButton(tr("&Down"), direction);
        down->setChecked(true);
        auto* d = new QHBoxLayout(direction);
        d->addWidget(up_);
        d->addWidget(down);
        row->addWidget(direction);
    }
    left->addLayout(row);
    auto* buttons = new QVBoxLayout;
    findNext_ = new QPushButton(tr("&Find Next"), this);
    // The default button, so Enter in a text field searches.
    findNext_->setDefault(true);
    buttons->addWidget(findNext_);
    connect(findNext_, &QPushButton::clicked, this, [this] { OnFindNext(); });
    if (replaceMode) {
        replace_ = new QPushButton(tr("&Replace"), this);
        replaceAll_ = new QPushButton(tr("Replace &All"), this);
        buttons->addWidget(replace_);
        buttons->addWidget(replaceAll_);
        // Either replace handler may be left empty; calling an empty std::function would throw,
        // hence the tests.
        connect(replace_, &QPushButton::clicked, this, [this] {
            if (handlers_.replace) handlers_.replace(Request());
        });
        connect(replaceAll_, &QPushButton::clicked, this, [this] {
            if (handlers_.replaceAll) handlers_.replaceAll(Request());
        });
    }
    auto* cancel = new QPushButton(tr("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(buttons);
}

// Reads the controls afresh for each press, so changes between two searches count. Without
// direction buttons the request goes downwards, and without a replacement field `with` is empty.
FindRequest FindReplaceDialog::Request() const {
    FindRequest r;
    r.what = what_->text();
    r.with = with_ ? with_->text() : QString();
    r.matchCase = matchCase_->isChecked();
    r.wholeWord = wholeWord_->isChecked();
    r.down = !up_ || !up_->isChecked();
    return r;
}

// The dialog stays open whether or not there was a match. An empty handler does nothing and shows
// no message.
void FindReplaceDialog::OnFindNext() {
    if (handlers_.findNext && !handlers_.findNext(Request()))
        platform::ui::ShowMessageBox(this, tr("Cannot find the string '%1'.").arg(what_->text()),
                                     platform::ui::BoxIcon::Information, platform::ui::BoxButtons::Ok);
}

}  // namespace nwb::qt
