/*
 * Connects the breakpoint list and the Add Breakpoint sheet to their models through Qt widgets.
 * The pages copy their model into the fields on activation and read the fields back, with
 * validation, when they are left. The sheet fills the page models from a preset and gathers them
 * into one answer. The main dialog passes that answer to its own model and then redraws the list
 * from the model's rows, so the widgets hold no breakpoint data of their own. Selected rows travel
 * as indexes into those rows.
 */
#include "ide/views/qt/breakpoints_dialog_qt.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ide/project/ui_services.h"
#include "ide/res/strings.h"
#include "ide/views/qt/dialog_parts.h"

namespace nwb::qt {
namespace {

// These numbers become the object names of the dialog and its pages.
constexpr int kDialogTemplate = 217;
constexpr int kLineTemplate = 218;
constexpr int kAddressTemplate = 235;

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// ---- Line page ----

BreakpointLinePage::BreakpointLinePage(BreakpointSource& source, UiServices& ui, FilePicker& files, QWidget* parent)
    : PropertyPage(parent), source_(source), ui_(ui), files_(files) {
    setObjectName(QString::number(kLineTemplate));
    setAccessibleName("Line");
    auto* fileLabel = new QLabel("&File Name:", this);
    file_ = IdEdit(bpdlg::kLineFile, 0, fileLabel, this);
    QPushButton* browse = IdButton("...", bpdlg::kLineBrowse, this);
    browse->setAccessibleName("Browse for the source file");
    browse->setFixedWidth(browse->fontMetrics().horizontalAdvance("...") + 24);
    auto* lineLabel = new QLabel("&Line Number:", this);
    line_ = IdEdit(bpdlg::kLineNumber, 9, lineLabel, this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(fileLabel, 0, 0);
    grid->addWidget(file_, 0, 1);
    grid->addWidget(browse, 0, 2);
    grid->addWidget(lineLabel, 1, 0);
    grid->addWidget(line_, 1, 1);
    grid->setRowStretch(2, 1);
    connect(browse, &QPushButton::clicked, this, [this] {
        FilePickRequest request;
        request.title = res::LoadString(res::IDS_OPEN_FILE_TITLE);
        request.folder = source_.ProjectFolder();
        // The title, filters and default extension are set anew for each click, and the folder is
        // asked from the source at that moment, so a changed project folder is picked up.
        request.filters = LinePageFilters();
        request.defaultExtension = "asm";
        // Without a picked file the field keeps its text. The model is not touched here;
        // OnKillActive reads the field later.
        if (auto path = files_.PickFile(request)) file_->setText(Q(*path));
    });
}

void BreakpointLinePage::OnSetActive() {
    file_->setText(Q(model_.file));
    line_->setText(model_.line == 0 ? QString() : QString::number(model_.line));
}

bool BreakpointLinePage::OnKillActive() {
    model_.file = file_->text().toStdString();
    bool ok = false;
    const int line = line_->text().trimmed().toInt(&ok);
    // Text that is not a whole number becomes 0 and is left to Validate to judge; " 12 " is
    // trimmed and gives 12.
    model_.line = ok ? line : 0;
    // The fields must be in the model before this call, because Validate works on the model and
    // not on the widgets.
    if (auto refusal = model_.Validate(source_.ProjectFolder(), source_.ProjectSourceFiles())) {
        ShowRefusal(ui_, this, *refusal);
        return false;
    }
    // Shows the file as the model holds it after validation, so the field and the later answer
    // agree.
    file_->setText(Q(model_.file));
    return true;
}

// ---- Address page ----

BreakpointAddressPage::BreakpointAddressPage(uint32_t limit, UiServices& ui, QWidget* parent)
    : PropertyPage(parent), ui_(ui), model_(limit) {
    setObjectName(QString::number(kAddressTemplate));
    setAccessibleName("Address");
    auto* label = new QLabel("&Address:", this);
    address_ = IdEdit(bpdlg::kAddress, bpdlg::kAddressChars, label, this);
    auto* radix = new QGroupBox("Radix", this);
    radix->setAccessibleName("Radix");
    decimal_ = IdRadio("&Decimal", bpdlg::kDecimal, radix);
    hex_ = IdRadio("&Hexadecimal", bpdlg::kHexadecimal, radix);
    auto* radixRow = new QHBoxLayout(radix);
    radixRow->addWidget(decimal_);
    radixRow->addWidget(hex_);
    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(address_, 0, 1);
    grid->addWidget(radix, 1, 0, 1, 2);
    grid->setRowStretch(2, 1);
    // The handler listens to clicked, which setChecked does not emit, so checking the button in
    // OnSetActive converts nothing.
    connect(decimal_, &QRadioButton::clicked, this, [this] {
        // The typed text goes into the model first, since the model converts its own text;
        // otherwise edits made since activation would be lost when the field is rewritten below.
        model_.text = address_->text().toStdString();
        model_.ChooseDecimal();
        address_->setText(Q(model_.text));
    });
    connect(hex_, &QRadioButton::clicked, this, [this] {
        model_.text = address_->text().toStdString();
        model_.ChooseHexadecimal();
        address_->setText(Q(model_.text));
    });
}

void BreakpointAddressPage::OnSetActive() {
    // Hexadecimal is checked on every activation; the radix in force stays the last one chosen.
    hex_->setChecked(true);
    address_->setText(Q(model_.text));
}

bool BreakpointAddressPage::OnKillActive() {
    // Upper-cased before validation, so the model sees hex letters in one case however they were
    // typed.
    model_.text = address_->text().toUpper().toStdString();
    if (auto refusal = model_.Validate()) {
        ShowRefusal(ui_, this, *refusal);
        return false;
    }
    return true;
}

// ---- Add Breakpoint ----

AddBreakpointSheet::AddBreakpointSheet(const AddBreakpointPreset& preset, BreakpointSource& source, uint32_t limit,
                                       UiServices& ui, FilePicker& files, QWidget* parent)
    : PropertySheet("Add Breakpoint", parent) {
    setAccessibleName("Add Breakpoint");
    // Without a line page line_ stays null, and the code below and Answer test for that.
    if (preset.linePage) {
        line_ = new BreakpointLinePage(source, ui, files);
        // The preset goes into the page models before a page is opened, because OnSetActive copies
        // the model into the fields.
        line_->Model().file = preset.file;
        line_->Model().line = preset.line;
    }
    address_ = new BreakpointAddressPage(limit, ui);
    address_->Model().text = preset.addressText;
    // The order fixes the page indexes: Line is 0 when present, and Address is last.
    if (line_) AddPage(line_, "Line");
    AddPage(address_, "Address");
    if (line_ && preset.lineActive) OpenOnPage(0);
    else OpenOnPage(PageCount() - 1);
}

AddBreakpointAnswer AddBreakpointSheet::Answer() const {
    AddBreakpointAnswer a;
    // Without a line page the answer keeps its default file and line, and the address part is
    // filled in either case.
    if (line_) {
        a.file = line_->Model().file;
        a.line = line_->Model().line;
    }
    a.addressValid = address_->Model().valid;
    a.address = address_->Model().address;
    return a;
}

// ---- Breakpoints ----

BreakpointsDialog::BreakpointsDialog(BreakpointsDialogModel& model, BreakpointSource& source, UiServices& ui,
                                     FilePicker& files, QWidget* parent)
    : QDialog(parent), model_(model), source_(source), ui_(ui), files_(files) {
    setObjectName(QString::number(kDialogTemplate));
    setWindowTitle("Breakpoints");
    setAccessibleName(windowTitle());
    list_ = new QTreeWidget(this);
    list_->setObjectName(QString::number(bpdlg::kList));
    list_->setAccessibleName("Breakpoints");
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setHeaderLabels({"File Names", "Line", "Address"});
    list_->headerItem()->setTextAlignment(1, Qt::AlignHCenter);
    list_->headerItem()->setTextAlignment(2, Qt::AlignRight);
    list_->setMinimumWidth(520);
    const QFontMetrics fm(list_->font());
    const int lineWidth = fm.horizontalAdvance("Line_Number_");
    const int addressWidth = fm.horizontalAdvance("Address_____");
    // The file column takes what the two fixed columns leave of the 520 minimum, less 8 pixels of
    // slack. The sample texts above set those widths, so they follow the list's font.
    list_->setColumnWidth(0, list_->minimumWidth() - lineWidth - addressWidth - 8);
    list_->setColumnWidth(1, lineWidth);
    list_->setColumnWidth(2, addressWidth);

    QPushButton* ok = IdButton("OK", 1, this);
    QPushButton* cancel = IdButton("Cancel", 2, this);
    QPushButton* add = IdButton("&Add...", bpdlg::kAdd, this);
    editCode_ = IdButton("&Edit Code", bpdlg::kEditCode, this);
    remove_ = IdButton("&Remove", bpdlg::kRemove, this);
    removeAll_ = IdButton("Remove A&ll", bpdlg::kRemoveAll, this);
    ok->setDefault(true);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {ok, cancel, add, editCode_, remove_, removeAll_}) buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, &BreakpointsDialog::OnAdd);
    connect(editCode_, &QPushButton::clicked, this, &BreakpointsDialog::OnEditCode);
    connect(remove_, &QPushButton::clicked, this, &BreakpointsDialog::OnRemove);
    connect(removeAll_, &QPushButton::clicked, this, &BreakpointsDialog::OnRemoveAll);
    // Connected after the buttons exist, since UpdateButtons uses them.
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &BreakpointsDialog::UpdateButtons);
    // A double click acts like Add, with the sheet preset from the current selection.
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OnAdd(); });
    // The sheet runs through a stored callable, so another one can take the place of the modal
    // exec.
    runSheet_ = [](AddBreakpointSheet& sheet) { return sheet.exec(); };
    // Fill needs the list and UpdateButtons the three buttons kept as members, so both calls come
    // last.
    Fill();
    UpdateButtons();
}

// Rebuilds the list in the order of model_.Rows(), so item i shows row i. Selected relies on this,
// and sorting the widget would break it. The old items go, and their selection with them.
void BreakpointsDialog::Fill() {
    list_->clear();
    for (const BreakpointRow& row : model_.Rows()) {
        auto* item = new QTreeWidgetItem(list_, {Q(row.file), Q(row.line), Q(row.address)});
        item->setTextAlignment(1, Qt::AlignHCenter);
        item->setTextAlignment(2, Qt::AlignRight);
    }
}

// Gives the row indexes in ascending order, or an empty list when nothing is selected.
std::vector<int> BreakpointsDialog::Selected() const {
    std::vector<int> rows;
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        if (list_->topLevelItem(i)->isSelected()) rows.push_back(i);
    return rows;
}

// The model decides from the selection which buttons apply. It has to run after each change of
// rows as well, because a refill replaces the items the selection referred to.
void BreakpointsDialog::UpdateButtons() {
    const BreakpointButtons b = model_.Buttons(Selected());
    remove_->setEnabled(b.remove);
    editCode_->setEnabled(b.editCode);
    removeAll_->setEnabled(b.removeAll);
}

void BreakpointsDialog::OnAdd() {
    // Asked before the sheet is built, so a refused Add shows its warning and leaves list and
    // buttons as they were.
    if (auto refusal = model_.AddRefusal()) {
        ui_.MessageBox(*refusal, MsgIcon::Warning, MsgButtons::Ok);
        return;
    }
    // The sheet lives on the stack for this one run, so its answer is taken before the function
    // returns.
    AddBreakpointSheet sheet(model_.PresetFor(Selected()), source_, model_.AddressLimit(), ui_, files_, this);
    // Any other result skips the model and the refill, which leaves the selection in place.
    if (runSheet_(sheet) == platform::ui::PropertySheet::kResultOk) {
        model_.AddFromSheet(sheet.Answer());
        Fill();
    }
    UpdateButtons();
    list_->setFocus();
}

void BreakpointsDialog::OnRemove() {
    // The selection is read before Fill clears it; the indexes are valid only against the rows now
    // shown.
    model_.Remove(Selected());
    Fill();
    UpdateButtons();
    // Returns the keyboard to the list, since the click may have moved focus to the button.
    list_->setFocus();
}

void BreakpointsDialog::OnRemoveAll() {
    model_.RemoveAll();
    Fill();
    UpdateButtons();
}

void BreakpointsDialog::OnEditCode() {
    // Runs while the list still has its selection, then the dialog closes with the accepted
    // result.
    model_.EditCode(Selected());
    accept();
}

}  // namespace nwb::qt
