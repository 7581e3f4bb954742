/*
 * Builds a form from the table entry of one directive kind; fields the kind lacks stay null, so
 * the later methods test the pointers. The texts live in state_: Show writes them to the widgets,
 * Read takes them back, and the plain Lnk functions work on them in between. A click on a bounds
 * or radix radio goes through SwitchTo and OK through accept. Both read the widgets first, and a
 * failed check ends in Fail, which says why and puts the focus on the field.
 */
#include "ide/settings/qt/linker_edit_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ide/settings/qt/single_line.h"

namespace nwb::qt {

namespace {

using K = LnkDialogKind;

// The labels of the name and space fields (the text field's comes with the table).
struct FieldLabels {
    K kind;
    const char* name;
    const char* space;
};
constexpr FieldLabels kLabels[] = {
    {K::Assign, "&Section Name:", "&Address Space:"}, {K::Copy, "&Section Name:", "&To Address Space:"},
    {K::Group, "&Group Name:", ""},                   {K::Locate, "&Section Name:", ""},
    {K::Noload, "", ""},                              {K::Symbol, "&Name:", ""},
    {K::Bank, "Overlay &Section:", "&Bank Area:"},    {K::BankArea, "&Bank Name:", "&Address Space:"},
    {K::Range, "&Section Name:", ""},
};

// A kind without a row in the table gets the labels of the first row instead of failing.
const FieldLabels& LabelsOf(K kind) {
    for (const FieldLabels& l : kLabels)
        if (l.kind == kind) return l;
    return kLabels[0];
}

// The object name carries the control id in decimal. The constructor turns it back into a number
// to find a field's rule, and Fail finds the field to focus by it, so an edit without this name
// would get neither.
QString Id(int id) { return QString::number(id); }

// A limit of zero leaves Qt's own maximum length in place.
QLineEdit* Edit(int id, std::size_t limit) {
    auto* e = new QLineEdit;
    e->setObjectName(Id(id));
    if (limit) e->setMaxLength(static_cast<int>(limit));
    return e;
}

QRadioButton* Radio(int id, const char* text) {
    auto* r = new QRadioButton(QString::fromUtf8(text));
    r->setObjectName(Id(id));
    return r;
}

// A label that names its field for the keyboard and for screen readers.
QLabel* LabelFor(const char* text, QWidget* field) {
    // The buddy makes the label's mnemonic focus the field. Only the ampersand is taken out for
    // the accessible name, so "&Section Name:" becomes "Section Name:".
    auto* label = new QLabel(QString::fromUtf8(text));
    label->setBuddy(field);
    field->setAccessibleName(label->text().remove('&').trimmed());
    return label;
}

}  // namespace

// The context is kept by reference and must outlive the dialog. The state parameter has been moved
// from once the body runs, so the body works with state_.
LinkerEditDialog::LinkerEditDialog(LnkDialogKind kind, LnkDialogState state, const SettingsPageContext& context,
                                   QWidget* parent)
    : QDialog(parent), kind_(kind), state_(std::move(state)), context_(context) {
    const LnkDialogInfo& info = LnkDialog(kind);
    const FieldLabels& labels = LabelsOf(kind);
    setWindowTitle(QString::fromStdString(state_.title.empty() ? info.caption : state_.title));
    auto* grid = new QGridLayout;
    int row = 0;
    if (info.nameId) {
        name_ = Edit(info.nameId, info.nameLimit);
        grid->addWidget(LabelFor(labels.name, name_), row, 0);
        grid->addWidget(name_, row++, 1);
    }
    // The space is either picked from a list or typed, so at most one of spaces_ and space_ is
    // set, and Read takes state_.space from that one.
    if (info.spaceId && info.spaceIsList) {
        spaces_ = new QComboBox;
        spaces_->setObjectName(Id(info.spaceId));
        QStringList names;
        for (const std::string& n : context_.spaceNames) names << QString::fromStdString(n);
        names.sort(Qt::CaseInsensitive);
        spaces_->addItems(names);
        grid->addWidget(LabelFor(labels.space, spaces_), row, 0);
        grid->addWidget(spaces_, row++, 1);
    } else if (info.spaceId) {
        space_ = Edit(info.spaceId, info.spaceLimit);
        grid->addWidget(LabelFor(labels.space, space_), row, 0);
        grid->addWidget(space_, row++, 1);
    }
    if (kind == K::Copy) {
        linkerPlaces_ = Radio(kLnkIdLinkerPlaces, "Let the linker determine the location");
        atLocation_ = Radio(kLnkIdAtLocation, "Copy to a specific location in the address space");
        // The explicit group keeps the two location radios exclusive between themselves.
        auto* group = new QButtonGroup(this);
        group->addButton(linkerPlaces_);
        group->addButton(atLocation_);
        grid->addWidget(linkerPlaces_, row++, 0, 1, 2);
        grid->addWidget(atLocation_, row++, 0, 1, 2);
        // The clicked signal comes from the user and not from setChecked, so Show can set the
        // radios without starting these handlers.
        connect(linkerPlaces_, &QRadioButton::clicked, this, [this] { UpdateLocation(); });
        connect(atLocation_, &QRadioButton::clicked, this, [this] { UpdateLocation(); });
    }
    if (info.textId) {
        text_ = Edit(info.textId, info.textLimit);
        textLabel_ = LabelFor(info.textLabel, text_);
        if (kind == K::Copy) textLabel_->setObjectName(Id(kLnkIdAtLabel));
        grid->addWidget(textLabel_, row, 0);
        grid->addWidget(text_, row++, 1);
    }
    if (LnkIsBoundsDialog(kind)) {
        // These fields and radios are created together, so Show and Read test start_ alone for the
        // whole set.
        start_ = Edit(kLnkIdStart, 32);
        second_ = Edit(kLnkIdSecond, 32);
        grid->addWidget(LabelFor("S&tart:", start_), row, 0);
        grid->addWidget(start_, row++, 1);
        secondLabel_ = LabelFor(kLnkEndCaption, second_);
        secondLabel_->setObjectName(Id(kLnkIdSecondLabel));
        grid->addWidget(secondLabel_, row, 0);
        grid->addWidget(second_, row++, 1);
        const bool amp = kind == K::Range;  // the range dialog's radios carry mnemonics
        range_ = Radio(kLnkIdRange, amp ? "&Range" : "Range");
        length_ = Radio(kLnkIdLength, amp ? "&Length" : "Length");
        hex_ = Radio(kLnkIdHex, amp ? "&Hexadecimal" : "Hexadecimal");
        decimal_ = Radio(kLnkIdDecimal, amp ? "&Decimal" : "Decimal");
        // Radios exclude each other within one parent. The two boxes keep bounds and radix as
        // separate pairs; in a single box only one of the four could be checked.
        auto* bounds = new QGroupBox("Bounds");
        auto* boundsRow = new QHBoxLayout(bounds);
        boundsRow->addWidget(range_);
        boundsRow->addWidget(length_);
        auto* radix = new QGroupBox("Radix");
        auto* radixRow = new QHBoxLayout(radix);
        radixRow->addWidget(hex_);
        radixRow->addWidget(decimal_);
        grid->addWidget(bounds, row, 0);
        grid->addWidget(radix, row++, 1);
        // Each handler changes one half of the choice and keeps the other as it stands at the
        // click. Radix is 0 for hexadecimal and 1 for decimal, mode is 0 for range and 1 for
        // length: from {0, 0}, a click on Length asks for {0, 1}.
        connect(range_, &QRadioButton::clicked, this, [this] { SwitchTo({state_.bounds.radix, 0}); });
        connect(length_, &QRadioButton::clicked, this, [this] { SwitchTo({state_.bounds.radix, 1}); });
        connect(hex_, &QRadioButton::clicked, this, [this] { SwitchTo({0, state_.bounds.boundsMode}); });
        connect(decimal_, &QRadioButton::clicked, this, [this] { SwitchTo({1, state_.bounds.boundsMode}); });
        LnkFormatDialogBounds(state_);
    }
    // Each field refuses where typed or pasted what its record, its option item or the linker cannot take.
    for (QLineEdit* edit : {name_, space_, text_, start_, second_})
        if (edit)
            if (const auto rule = LnkDialogFieldRule(kind, edit->objectName().toInt())) RefuseInEdit(edit, *rule);
    auto* layout = new QVBoxLayout(this);
    // Joining the dialog's layout makes the dialog the parent of the fields made above without
    // one. It then owns them, and findChild in Fail can reach them.
    layout->addLayout(grid);
    QDialogButtonBox* box = OkCancelButtons(this);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &LinkerEditDialog::accept);
    KeepSingleLine(this);
    Show();
}

void LinkerEditDialog::Show() {
    if (name_) name_->setText(QString::fromStdString(state_.name));
    if (space_) space_->setText(QString::fromStdString(state_.space));
    if (spaces_) {
        // The entry that begins with the current space, else the first.
        int index = 0;
        // Case is ignored and the first match wins: with CODE and DATA listed, "da" picks index 1.
        // An empty space matches the first entry. The index counts in the sorted list, not in the
        // context's order.
        for (int i = 0; i < spaces_->count(); ++i) {
            if (spaces_->itemText(i).startsWith(QString::fromStdString(state_.space), Qt::CaseInsensitive)) {
                index = i;
                break;
            }
        }
        spaces_->setCurrentIndex(index);
    }
    if (text_) text_->setText(QString::fromStdString(state_.text));
    if (atLocation_) {
        (state_.location ? atLocation_ : linkerPlaces_)->setChecked(true);
        UpdateLocation();
    }
    if (start_) {
        start_->setText(QString::fromStdString(state_.startText));
        second_->setText(QString::fromStdString(state_.secondText));
        secondLabel_->setText(state_.bounds.boundsMode ? kLnkLengthCaption : kLnkEndCaption);
        second_->setAccessibleName(secondLabel_->text().remove('&').remove(':'));
        (state_.bounds.boundsMode ? length_ : range_)->setChecked(true);
        (state_.bounds.radix ? decimal_ : hex_)->setChecked(true);
    }
}

// Takes the texts and the copy location only. The radix and bounds radios are left out on purpose:
// state_.bounds must still name the choice the typed texts are written in when SwitchTo converts
// them.
void LinkerEditDialog::Read() {
    if (name_) state_.name = name_->text().toStdString();
    if (space_) state_.space = space_->text().toStdString();
    if (spaces_) state_.space = spaces_->currentText().toStdString();
    if (text_) state_.text = text_->text().toStdString();
    if (atLocation_) state_.location = atLocation_->isChecked() ? 1 : 0;
    if (start_) {
        state_.startText = start_->text().toStdString();
        state_.secondText = second_->text().toStdString();
    }
}

// Called only for the copy dialog, whose table entry must have a text field, since text_ and
// textLabel_ are used without a test.
void LinkerEditDialog::UpdateLocation() {
    const bool at = atLocation_->isChecked();
    text_->setEnabled(at);
    textLabel_->setEnabled(at);
}

void LinkerEditDialog::Fail(const LnkCheck& check) {
    Show();  // the trimmed texts
    context_.Say(check.message);
    // When no edit bears the id in check.focus, the message alone is given and the focus stays
    // where it was.
    if (auto* field = findChild<QLineEdit*>(Id(check.focus))) {
        // A screen reader hears why the field holds the focus again.
        field->setAccessibleDescription(QString::fromStdString(LnkMessageText(check.message)));
        field->selectAll();
        field->setFocus();
    }
}

void LinkerEditDialog::SwitchTo(LnkBounds to) {
    if (switching_) return;
    switching_ = true;
    Read();
    const LnkCheck check = LnkDialogSwitch(kind_, state_, to);
    if (check.Ok())
        Show();
    else
        Fail(check);  // shows the old choice again
    switching_ = false;
}

void LinkerEditDialog::accept() {
    // A change the user saw refused and has not mended since is said again, not taken.
    if (SayStandingRefusal(this)) return;
    Read();
    const LnkDialogAnswer answer = LnkDialogOk(kind_, state_);
    if (answer.end == LnkDialogEnd::Stay) {
        Fail(answer.check);
        return;
    }
    // Kept before closing so that the caller can read End afterwards. An end of Cancel closes the
    // dialog as rejected although the user pressed OK; Stay has already returned above and left it
    // open.
    end_ = answer.end;
    if (end_ == LnkDialogEnd::Cancel)
        QDialog::reject();
    else
        QDialog::accept();
}

}  // namespace nwb::qt
