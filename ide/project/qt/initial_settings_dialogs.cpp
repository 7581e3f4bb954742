/*
 * Runs the start-up register dialogs and moves values between the edits, a form of texts and the
 * caller's state. NumberFormDialog ties each edit to a form field by control id: TakeTexts copies
 * the edits into the form, ShowTexts copies the form back, and a handler that must keep typed text
 * does its work between the two. OnOK accepts only when the form's check passes; otherwise
 * CheckTexts reports the field and the dialog stays open. RunInitialSettings picks the dialog by
 * chip name, runs it and touches the state only after acceptance.
 */
#include "ide/project/qt/initial_settings_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>

#include "ide/project/new_project_rules.h"
#include "ide/project/qt/dialog_util.h"

namespace nwb::qt {
namespace {

// Character limits of the edits. Qt cuts texts set by code to the limit as well, so a limit must
// hold the decimal form, which is longer than the hex one: the 32-bit maximum 4294967295 has 10
// digits, the 24-bit maximum 16777215 has 8.
constexpr int kGenericLength = 12;
constexpr int kOrvoNLength = 8;
constexpr int kPageLength = 3;
// Digit counts for writing the state's values as hex when a dialog opens: four for program counter
// and stack, two for the OrvoBT bank registers.
constexpr int kWordDigits = 4;
constexpr int kByteDigits = 2;
constexpr const char* kPcStackCaption = "PC/Stack Initializations";
constexpr const char* kInitCaption = "Initializations";

// Wide enough to show `chars` digits of either radix whole, in the field's own font and style: the
// layout would otherwise squeeze a 24-bit value until its first digits scroll out of sight.
int FieldWidthFor(const QLineEdit& edit, int chars) {
    // Digits can differ in width in a proportional font, so the widest of the sixteen stands for
    // all of them.
    const QFontMetrics fm(edit.font());
    int digit = 0;
    for (QChar c : QStringLiteral("0123456789ABCDEF")) digit = std::max(digit, fm.horizontalAdvance(c));
    // The line edit's own inner margin on each side, and room for the caret after the last digit.
    constexpr int kInnerMargin = 2;
    const QMargins margins = edit.textMargins();
    // With 8 characters, digits 10 pixels wide and no text margins this gives 9 * 10 + 2 * 2 = 94
    // pixels.
    const QSize text((chars + 1) * digit + margins.left() + margins.right() + 2 * kInnerMargin, fm.height());
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit);
    // The style adds its frame around the text size, so the result is the width of the whole
    // widget and can serve as its minimum width.
    return edit.style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, &edit).width();
}

// "Default" here means filling in the chip's reset values; the button that Enter presses is OK.
// Each dialog passes its own control id.
QPushButton* DefaultButton(const char* id) { return Named<QPushButton>(id, "&Default"); }

// "Default" beside OK and Cancel, outside their box: inside it Qt's Tab
// passes over OK and Cancel.
QHBoxLayout* ButtonRow(QPushButton* def, QDialogButtonBox* box) {
    auto* row = new QHBoxLayout;
    row->addWidget(def);
    // The stretch gives all spare width to the box, so the Default button keeps its natural size.
    row->addWidget(box, 1);
    return row;
}

QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout;
    for (QWidget* w : widgets) row->addWidget(w);
    return row;
}

}  // namespace

// ---- shared ----

NumberFormDialog::NumberFormDialog(UiServices& ui, NrMcuDatabase& db, std::string chip, NumberForm& form,
                                   QWidget* parent)
    : QDialog(parent), ui_(ui), db_(db), chip_(std::move(chip)), formRef_(form) {}

// The id is the key that ShowTexts and TakeTexts look up, so it must equal the id of a form field.
// The edit has no parent until a layout of the dialog takes it. editingFinished comes on Enter and
// on loss of focus, which keeps the form current between the handlers.
QLineEdit* NumberFormDialog::AddEdit(const char* id, int maxLength) {
    auto* edit = Named<QLineEdit>(id);
    edit->setMaxLength(maxLength);
    edit->setMinimumWidth(FieldWidthFor(*edit, maxLength));
    connect(edit, &QLineEdit::editingFinished, this, [this] { TakeTexts(); });
    edits_[id] = edit;
    return edit;
}

// Null for an id without an edit. ShowTexts, TakeTexts and CheckTexts test for that, but the
// constructors do not: they need an AddEdit for every form field before they enable or disable the
// edits.
QLineEdit* NumberFormDialog::Edit(const char* id) const {
    auto it = edits_.find(id);
    return it == edits_.end() ? nullptr : it->second;
}

QWidget* NumberFormDialog::FormatGroup() {
    auto* group = new QGroupBox("Format");
    hex_ = Named<QRadioButton>("1219", "Hex");
    decimal_ = Named<QRadioButton>("1220", "Decimal");
    hex_->setChecked(true);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(hex_);
    layout->addWidget(decimal_);
    // clicked comes from the user and not from setChecked, so SetHex can move the mark without
    // starting a conversion. BaseChanged is virtual and called at click time, so a derived
    // dialog's version runs.
    connect(hex_, &QRadioButton::clicked, this, [this] { BaseChanged(kHexBase); });
    connect(decimal_, &QRadioButton::clicked, this, [this] { BaseChanged(kDecimalBase); });
    return group;
}

bool NumberFormDialog::IsHex() const { return hex_ && hex_->isChecked(); }

// Sets the base but converts no text. The caller has to supply texts in the new base afterwards,
// as SetTexts does.
void NumberFormDialog::SetHex(bool hex) {
    (hex ? hex_ : decimal_)->setChecked(true);
    formRef_.base = hex ? kHexBase : kDecimalBase;
}

void NumberFormDialog::ShowTexts() {
    for (const auto& f : formRef_.fields)
        if (QLineEdit* e = Edit(f.id)) e->setText(QString::fromStdString(f.text));
}

void NumberFormDialog::TakeTexts() {
    for (auto& f : formRef_.fields)
        if (QLineEdit* e = Edit(f.id)) f.text = e->text().toStdString();
}

void NumberFormDialog::BaseChanged(int newBase) {
    // The typed texts must be in the form before its base changes: they were typed in the old
    // base, and ShowTexts would otherwise overwrite them with older ones.
    TakeTexts();
    formRef_.SetBase(newBase);
    ShowTexts();
}

// `failure` is kAllValid or the index of the offending field in the form. On a failure the user
// gets that field's message and the focus lands in its edit; false tells the caller not to go on.
bool NumberFormDialog::CheckTexts(int failure) {
    if (failure == NumberForm::kAllValid) return true;
    const NumberField& f = formRef_.fields[static_cast<size_t>(failure)];
    ui_.MessageBox(f.message, MsgIcon::None, MsgButtons::Ok);
    if (QLineEdit* e = Edit(f.id)) e->setFocus();
    ShowTexts();
    return false;
}

// ---- program counter and stack ----

NrInitPCStackDialog::NrInitPCStackDialog(UiServices& ui, NrMcuDatabase& db, const std::string& chip, bool connected,
                                         QWidget* parent)
    : NumberFormDialog(ui, db, chip, form_, parent), form_(PcStackForm(0, 0, kHexBase)) {
    // The base class received a reference to form_ before form_ was constructed. That works
    // because its constructor only stores the reference; it must not read the form there.
    setWindowTitle(kPcStackCaption);
    auto* fields = new QFormLayout;
    fields->addRow("Program Counter", AddEdit(initid::kProgramCounter, kGenericLength));
    fields->addRow("Stack Pointer", AddEdit(initid::kStack, kGenericLength));
    for (const auto& f : form_.fields) Edit(f.id)->setEnabled(!connected);
    QPushButton* ok = nullptr;
    QDialogButtonBox* buttons = OkCancelButtons(this, &ok);
    QPushButton* def = DefaultButton("1289");
    // While connected the values cannot be applied: nothing is offered to change.
    def->setEnabled(!connected);
    connect(ok, &QPushButton::clicked, this, &NrInitPCStackDialog::OnOK);
    connect(def, &QPushButton::clicked, this, &NrInitPCStackDialog::OnDefault);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addLayout(fields);
    top->addWidget(FormatGroup());
    // The fields go in before the button row: widgets join the dialog as its layout takes them,
    // and that sets the Tab order.
    layout->addLayout(top);
    layout->addLayout(ButtonRow(def, buttons));
    ShowTexts();
}

void NrInitPCStackDialog::SetTexts(const std::string& pc, const std::string& stack, bool hex) {
    // The base comes first, so that the texts that follow are already understood in it. Field 0 is
    // the program counter and field 1 the stack, the order used throughout this dialog.
    SetHex(hex);
    form_.fields[0].text = pc;
    form_.fields[1].text = stack;
    ShowTexts();
}

// Reads the form, not the edit; after OK both agree because OnOK took the texts first.
std::string NrInitPCStackDialog::ProgramCounterText() const { return form_.fields[0].text; }
std::string NrInitPCStackDialog::StackText() const { return form_.fields[1].text; }

void NrInitPCStackDialog::OnDefault() {
    TakeTexts();
    uint32_t pc = 0, stack = 0;
    // Both values start at 0, so a value that the lookup does not set is shown as zero.
    RunReported(ui_, [&] { ChipResetValues(db_, chip_, pc, stack, nullptr); });
    // Formatted in the form's current base, so the user's choice of Hex or Decimal survives
    // Default.
    form_.fields[0].text = FormatNumber(pc, form_.base);
    form_.fields[1].text = FormatNumber(stack, form_.base);
    ShowTexts();
}

void NrInitPCStackDialog::OnOK() {
    TakeTexts();
    std::vector<uint32_t> values;
    // The parsed numbers are dropped here. The caller reads the texts again after acceptance,
    // together with Base().
    if (CheckTexts(form_.Check(values))) accept();
}

// ---- OrvoBT ----

OrvoBTInitialSettingDlg::OrvoBTInitialSettingDlg(UiServices& ui, NrMcuDatabase& db, const std::string& chip,
                                                 bool connected, QWidget* parent)
    : NumberFormDialog(ui, db, chip, form_, parent), form_(OrvoBTForm(0, 0, OrvoBTRegisters{}, kHexBase)) {
    setWindowTitle(kInitCaption);
    auto* pcStack = new QGroupBox("PC/STACK Registers");
    auto* pcLayout = new QFormLayout(pcStack);
    pcLayout->addRow("Program Counter", AddEdit(initid::kProgramCounter, kGenericLength));
    pcLayout->addRow("Stack Pointer", AddEdit(initid::kStack, kGenericLength));
    auto* banks = new QGroupBox("ROM/RAM Chip Select Registers");
    auto* bankLayout = new QFormLayout(banks);
    bankLayout->addRow("SCR", AddEdit(initid::kScr, kGenericLength));
    bankLayout->addRow("ROMBR", AddEdit(initid::kRombr, kGenericLength));
    bankLayout->addRow("RAMUBR", AddEdit(initid::kRamubr, kGenericLength));
    bankLayout->addRow("RAMLBR", AddEdit(initid::kRamlbr, kGenericLength));
    bankLayout->addRow("PCR", AddEdit(initid::kPcr, kGenericLength));
    // Runs after all seven edits exist, since Edit would give null for a missing one. Hex and
    // Decimal stay usable while connected, so the values can still be viewed in either format.
    for (const auto& f : form_.fields) Edit(f.id)->setEnabled(!connected);
    QPushButton* ok = nullptr;
    QDialogButtonBox* buttons = OkCancelButtons(this, &ok);
    AddHelpButton(buttons, ui_);
    QPushButton* def = DefaultButton("1288");
    def->setEnabled(!connected);
    connect(ok, &QPushButton::clicked, this, &OrvoBTInitialSettingDlg::OnOK);
    connect(def, &QPushButton::clicked, this, &OrvoBTInitialSettingDlg::OnDefault);
    auto* left = new QVBoxLayout;
    left->addWidget(pcStack);
    left->addWidget(FormatGroup());
    left->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(banks);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(ButtonRow(def, buttons));
    ShowTexts();
}

// Shows the whole form again, so text typed but not yet taken would be lost. It is meant for
// filling the dialog before it runs.
void OrvoBTInitialSettingDlg::SetText(const char* id, const std::string& text) {
    form_.Field(id).text = text;
    ShowTexts();
}

std::string OrvoBTInitialSettingDlg::Text(const char* id) const {
    // Compares the characters of the ids, not the pointers. An unknown id gives an empty text.
    for (const auto& f : form_.fields)
        if (std::string_view(f.id) == id) return f.text;
    return {};
}

void OrvoBTInitialSettingDlg::OnDefault() {
    uint32_t pc = 0, stack = 0;
    RunReported(ui_, [&] { ChipResetValues(db_, chip_, pc, stack, nullptr); });
    // Replaces every field, so the edits need not be taken first. The assignment keeps form_ at
    // its address, and the base class's reference to it stays valid.
    form_ = OrvoBTForm(pc, stack, OrvoBTRegisters{}, form_.base);
    ShowTexts();
}

void OrvoBTInitialSettingDlg::OnOK() {
    TakeTexts();
    std::vector<uint32_t> values;
    if (CheckTexts(form_.Check(values))) accept();
}

// ---- OrvoN ----

NrORVONInitialSettingDlg::NrORVONInitialSettingDlg(UiServices& ui, NrMcuDatabase& db, const StartupValues& values,
                                                   const std::string& chip, bool connected, QWidget* parent)
    : NumberFormDialog(ui, db, chip, model_.form, parent), taken_(values) {
    setWindowTitle(kInitCaption);
    auto* registers = new QFormLayout;
    registers->addRow("Program Counter", AddEdit(initid::kProgramCounter, kOrvoNLength));
    registers->addRow("SPL Stack Pointer", AddEdit(initid::kSpl, kOrvoNLength));
    registers->addRow("SPS Stack Pointer", AddEdit(initid::kSps, kOrvoNLength));

    auto* selects = new QGroupBox("Chip Select");
    auto* selectLayout = new QFormLayout(selects);
    chipSelect_ = Named<QComboBox>("1367");
    // The position in this list is the index handed to the model's SelectChipSelect, so the order
    // matters.
    chipSelect_->addItems({"CS0", "CS1", "CS2", "CS3"});
    // The combo box has no label of its own in the row, so the group's title names it for screen
    // readers.
    chipSelect_->setAccessibleName(selects->title());
    selectLayout->addRow(chipSelect_);
    selectLayout->addRow("Lower Bound", AddEdit(initid::kLowerBound, kOrvoNLength));
    selectLayout->addRow("Upper Bound", AddEdit(initid::kUpperBound, kOrvoNLength));
    selectLayout->addRow("Control Register", AddEdit(initid::kControl, kOrvoNLength));

    auto* ram = new QGroupBox("RAM");
    auto* ramLayout = new QVBoxLayout(ram);
    internalRam_ = Named<QCheckBox>("1244", "Internal Data RAM ");
    maccRam_ = Named<QCheckBox>("1375", "MACC RAM");
    pageLabel_ = Named<QLabel>("1377", "Map RAM in the page");
    QLineEdit* page = AddEdit(initid::kPage, kPageLength);
    // Row makes no link between label and edit, unlike a form layout's addRow, so the buddy is set
    // by hand.
    pageLabel_->setBuddy(page);
    ramLayout->addWidget(internalRam_);
    ramLayout->addWidget(maccRam_);
    ramLayout->addLayout(Row({pageLabel_, page}));
    adl_ = Named<QCheckBox>("1379", "Start in ADL mode");

    QPushButton* ok = nullptr;
    QDialogButtonBox* buttons = OkCancelButtons(this, &ok);
    AddHelpButton(buttons, ui_);
    QPushButton* def = DefaultButton("1374");
    connect(ok, &QPushButton::clicked, this, &NrORVONInitialSettingDlg::OnOK);
    connect(def, &QPushButton::clicked, this, &NrORVONInitialSettingDlg::OnDefault);
    // activated and clicked come only from the user's actions, so ShowRam can set the controls
    // from the model without calling these handlers again.
    connect(chipSelect_, &QComboBox::activated, this, &NrORVONInitialSettingDlg::OnChipSelect);
    connect(internalRam_, &QCheckBox::clicked, this, &NrORVONInitialSettingDlg::OnRamChecks);
    connect(maccRam_, &QCheckBox::clicked, this, &NrORVONInitialSettingDlg::OnRamChecks);

    auto* left = new QVBoxLayout;
    left->addLayout(registers);
    left->addWidget(FormatGroup());
    left->addWidget(adl_);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(selects);
    right->addWidget(ram);
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(ButtonRow(def, buttons));

    // Needs all controls built: ShowRam and ShowTexts write into them.
    model_.Load(taken_);
    ShowRam();
    ShowTexts();
    // Comes after ShowRam, which would enable the page edit again. The chip select box stays
    // usable, so all four selects can be looked at while connected.
    if (connected) {
        for (const auto& f : model_.form.fields) Edit(f.id)->setEnabled(false);
        for (QWidget* w : std::initializer_list<QWidget*>{internalRam_, maccRam_, adl_, def}) w->setEnabled(false);
    }
}

void NrORVONInitialSettingDlg::ShowRam() {
    internalRam_->setChecked(model_.internalRam);
    maccRam_->setChecked(model_.maccRam);
    adl_->setChecked(model_.adl);
    pageLabel_->setEnabled(model_.PageEnabled());
    Edit(initid::kPage)->setEnabled(model_.PageEnabled());
    chipSelect_->setCurrentIndex(model_.chipSelect);
}

void NrORVONInitialSettingDlg::BaseChanged(int newBase) {
    // As in the base version, but the change goes through the whole model and not just its form.
    TakeTexts();
    model_.SetBase(newBase);
    ShowTexts();
}

void NrORVONInitialSettingDlg::OnRamChecks() {
    // Takes the typed texts first, because ShowTexts below rewrites every edit from the form.
    TakeTexts();
    model_.internalRam = internalRam_->isChecked();
    model_.maccRam = maccRam_->isChecked();
    model_.RamChecksChanged();
    ShowRam();
    ShowTexts();
}

void NrORVONInitialSettingDlg::OnChipSelect(int index) {
    // The same three edits serve all four chip selects, so what was typed for the current one must
    // reach the form before the model switches.
    TakeTexts();
    const int failure = model_.SelectChipSelect(index);
    // Puts the box back on the select the model really holds, in case the model did not accept the
    // new index.
    chipSelect_->setCurrentIndex(model_.chipSelect);
    if (CheckTexts(failure)) ShowTexts();
}

void NrORVONInitialSettingDlg::OnDefault() {
    TakeTexts();
    RunReported(ui_, [&] { model_.Default(db_, chip_); });
    ShowRam();
    ShowTexts();
}

void NrORVONInitialSettingDlg::OnOK() {
    TakeTexts();
    model_.adl = adl_->isChecked();
    if (!CheckTexts(model_.Check())) return;
    // Reached only when the check passed, so taken_ keeps the values the dialog was opened with
    // after a failed check or Cancel.
    model_.Store(taken_);
    accept();
}

// ---- choosing the dialog ----

bool RunInitialSettings(UiServices& ui, NrMcuDatabase& db, FrameServices& frame, const DialogRunner& runner,
                        QWidget* parent, InitialSettingsState& state) {
    const bool connected = frame.IsConnected();
    switch (InitialSettingsKindOf(state.chipName)) {
        case InitialSettingsKind::OrvoBT: {
            OrvoBTInitialSettingDlg dialog(ui, db, state.chipName, connected, parent);
            // Hex must be set before the texts, which are written as hex digits below.
            dialog.SetHexFlag(true);
            dialog.SetText(initid::kProgramCounter, FormatHexDigits(state.pc, kWordDigits));
            dialog.SetText(initid::kStack, FormatHexDigits(state.stack, kWordDigits));
            dialog.SetText(initid::kRombr, FormatHexDigits(state.orvoBT.rombr, kByteDigits));
            dialog.SetText(initid::kRamubr, FormatHexDigits(state.orvoBT.ramubr, kByteDigits));
            dialog.SetText(initid::kRamlbr, FormatHexDigits(state.orvoBT.ramlbr, kByteDigits));
            dialog.SetText(initid::kScr, FormatHexDigits(state.orvoBT.scr, kByteDigits));
            dialog.SetText(initid::kPcr, FormatHexDigits(state.orvoBT.pcr, kByteDigits));
            if (RunModal(runner, dialog) != QDialog::Accepted) return false;
            // The dialog keeps its parsed values to itself, so a second form with the base it
            // closed in parses the texts again. The state changes only if that check passes too.
            NumberForm form = OrvoBTForm(0, 0, {}, dialog.Base());
            for (auto& f : form.fields) f.text = dialog.Text(f.id);
            std::vector<uint32_t> values;
            if (form.Check(values) == NumberForm::kAllValid) OrvoBTValues(values, state.pc, state.stack, state.orvoBT);
            return true;
        }
        case InitialSettingsKind::OrvoN: {
            NrORVONInitialSettingDlg dialog(ui, db, state, state.chipName, connected, parent);
            if (RunModal(runner, dialog) != QDialog::Accepted) return false;
            // Assigns only the StartupValues part of the state; whatever the state holds beyond it
            // stays as it was.
            static_cast<StartupValues&>(state) = dialog.Taken();
            return true;
        }
        case InitialSettingsKind::PcStack:
            break;
    }
    NrInitPCStackDialog dialog(ui, db, state.chipName, connected, parent);
    dialog.SetTexts(FormatHexDigits(state.pc, kWordDigits), FormatHexDigits(state.stack, kWordDigits), true);
    if (RunModal(runner, dialog) != QDialog::Accepted) return false;
    // Read in the base chosen when the dialog closed, not the hex it opened with: a text of 10
    // means 16 in hex and 10 in decimal.
    ReadNumber(dialog.ProgramCounterText(), dialog.Base(), kNoLimit, state.pc);
    ReadNumber(dialog.StackText(), dialog.Base(), kNoLimit, state.stack);
    return true;
}

}  // namespace nwb::qt
