/*
 * Builds three modal dialogs for filling, downloading and uploading memory, and hands the
 * confirmed settings back as a record. Each dialog works on a model owned by its caller: the
 * widgets' text is copied into the model, the model applies a choice, and Show writes the result
 * back into the widgets. The radio handlers keep that order, since Show overwrites whatever was
 * typed and not yet copied. OK runs the model's check, and a refusal leaves the dialog open. The
 * Run functions fill the model before building the dialog, whose constructor already reads it, and
 * take a record out after acceptance; a cancelled dialog gives nullopt.
 */
#include "ide/views/qt/memory_dialogs_qt.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ide/project/ui_services.h"
#include "ide/res/strings.h"
#include "ide/views/qt/dialog_parts.h"

namespace nwb::qt {
namespace {

// Each dialog takes its number, in decimal, as its object name, so code that finds a dialog by
// name depends on these values.
constexpr int kFillTemplate = 233;
constexpr int kDownloadTemplate = 3923;
constexpr int kUploadTemplate = 255;

QString Q(const std::string& s) { return QString::fromStdString(s); }
// Upper-cases for the final check on OK, so 1f reaches the model as 1F. The radio and browse
// handlers copy the text as typed instead, so a click does not change what the user sees in a
// field. File names do not go through here.
std::string S(const QLineEdit* e) { return e->text().toUpper().toStdString(); }

// OK is connected to the virtual accept, so it runs the dialog's own override with the model's
// check before anything closes. The box belongs to the dialog, and its buttons carry the names "1"
// and "2" for lookup.
QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    box->button(QDialogButtonBox::Ok)->setObjectName("1");
    box->button(QDialogButtonBox::Cancel)->setObjectName("2");
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

QGroupBox* Group(const QString& title, QWidget* parent) {
    auto* g = new QGroupBox(title, parent);
    g->setAccessibleName(PlainText(title));
    return g;
}

// The range group of the fill and upload dialogs: All, Selection and the two addresses.
QGroupBox* RangeGroup(QWidget* parent, QRadioButton*& all, QRadioButton*& selection, QLineEdit*& start,
                      QLineEdit*& end) {
    // Radio buttons under one parent exclude each other, so this box of its own keeps All and
    // Selection independent of the dialog's other radio sets.
    QGroupBox* g = Group("Address Range", parent);
    all = IdRadio("&All", memdlg::kAll, g);
    selection = IdRadio("&Selection", memdlg::kSelection, g);
    auto* startLabel = new QLabel("S&tart Address:", g);
    auto* endLabel = new QLabel("E&nd Address:", g);
    start = IdEdit(memdlg::kStart, memdlg::kAddressChars, startLabel, g);
    end = IdEdit(memdlg::kEnd, memdlg::kAddressChars, endLabel, g);
    auto* grid = new QGridLayout(g);
    grid->addWidget(all, 0, 0);
    grid->addWidget(selection, 0, 1);
    grid->addWidget(startLabel, 1, 0);
    grid->addWidget(start, 1, 1);
    grid->addWidget(endLabel, 2, 0);
    grid->addWidget(end, 2, 1);
    return g;
}

QString PresetCaption(int choice, int digits) { return Q(PresetText(choice, digits)); }

}  // namespace

// ---- Fill Memory ----

FillMemoryDialog::FillMemoryDialog(FillMemoryDialogModel& model, UiServices& ui, QWidget* parent)
    : QDialog(parent), model_(model), ui_(ui) {
    // The model must hold its request by now: the digit count below sizes the captions and the
    // value field, and Show reads the rest of the fields.
    setObjectName(QString::number(kFillTemplate));
    setWindowTitle("Fill Memory");
    setAccessibleName(windowTitle());
    QGroupBox* values = Group("Value", this);
    const int digits = model.ValueDigits();
    // The array index is the model's value choice, while the ids of the three presets run on from
    // kPresetFF. The two numberings are separate, so a reordered choice must not move an id.
    values_[kFillValueFF] = IdRadio(PresetCaption(kFillValueFF, digits), memdlg::kPresetFF, values);
    values_[kFillValue7F] = IdRadio(PresetCaption(kFillValue7F, digits), memdlg::kPresetFF + 1, values);
    values_[kFillValue00] = IdRadio(PresetCaption(kFillValue00, digits), memdlg::kPresetFF + 2, values);
    values_[kFillValueOther] = IdRadio("&Other", memdlg::kOther, values);
    auto* valueLabel = new QLabel("&Value:", values);
    value_ = IdEdit(memdlg::kValue, digits, valueLabel, values);
    auto* valueGrid = new QGridLayout(values);
    // The four choice constants must cover 0 to 3 without a gap, as the array has no initial
    // values and this loop uses each entry. Columns follow the choice number, not the order of
    // creation.
    for (int i = 0; i < 4; ++i) valueGrid->addWidget(values_[i], 0, i);
    valueGrid->addWidget(valueLabel, 1, 0);
    valueGrid->addWidget(value_, 1, 1, 1, 3);
    QGroupBox* range = RangeGroup(this, all_, selection_, start_, end_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(values);
    layout->addWidget(range);
    layout->addWidget(OkCancel(this));

    // Saves the three typed texts before a choice changes the model. Without it, typing 1000 as
    // the start address and then clicking a preset would lose the 1000, because Show rewrites all
    // three fields from the model.
    const auto read = [this] {
        model_.Fields().valueText = value_->text().toStdString();
        model_.Fields().startText = start_->text().toStdString();
        model_.Fields().endText = end_->text().toStdString();
    };
    // The handlers hang on clicked, not toggled: setChecked inside Show emits toggled but not
    // clicked, so Show cannot set off the handler that called it.
    for (int i = 0; i < 4; ++i)
        connect(values_[i], &QRadioButton::clicked, this, [this, i, read] {
            read();
            model_.ChooseValue(i);
            Show();
        });
    connect(all_, &QRadioButton::clicked, this, [this, read] {
        read();
        model_.ChooseAll(true);
        Show();
    });
    connect(selection_, &QRadioButton::clicked, this, [this, read] {
        read();
        model_.ChooseAll(false);
        Show();
    });
    // Must come before the two lines that enable the address fields, since Show disables them for
    // a whole range. The next radio click runs Show again and sets them by the range.
    Show();
    // The address fields start enabled whichever range button is checked.
    start_->setEnabled(true);
    end_->setEnabled(true);
}

void FillMemoryDialog::Show() {
    const FillRecord& f = model_.Fields();
    value_->setText(Q(f.valueText));
    start_->setText(Q(f.startText));
    end_->setText(Q(f.endText));
    // A stored choice outside 0 to 3, such as -1 or 7, is shown as Other. That keeps the index
    // inside the array and leaves the value field open for editing.
    const int choice = f.valueChoice >= 0 && f.valueChoice < 4 ? f.valueChoice : kFillValueOther;
    values_[choice]->setChecked(true);
    value_->setEnabled(choice == kFillValueOther);
    (f.wholeRange ? all_ : selection_)->setChecked(true);
    start_->setEnabled(!f.wholeRange);
    end_->setEnabled(!f.wholeRange);
}

// Takes texts, range and choice straight from the widgets, then lets the model judge them. Show is
// not called, so after a refusal the fields still hold what was typed, although the model now has
// the upper-case text.
void FillMemoryDialog::accept() {
    FillRecord& f = model_.Fields();
    f.valueText = S(value_);
    f.startText = S(start_);
    f.endText = S(end_);
    f.wholeRange = all_->isChecked();
    // Other stands unless the loop finds a checked button, so the choice is within 0 to 3 when the
    // check runs.
    f.valueChoice = kFillValueOther;
    for (int i = 0; i < 4; ++i)
        if (values_[i]->isChecked()) f.valueChoice = i;
    if (auto refusal = model_.Check()) return ShowRefusal(ui_, this, *refusal);
    QDialog::accept();
}

// ---- Download File ----

DownloadFileDialog::DownloadFileDialog(DownloadFileDialogModel& model, UiServices& ui, FilePicker& files,
                                       QWidget* parent)
    : QDialog(parent), model_(model), ui_(ui), files_(files) {
    setObjectName(QString::number(kDownloadTemplate));
    setWindowTitle("Download File");
    setAccessibleName(windowTitle());
    auto* fileLabel = new QLabel("&File Name:", this);
    file_ = IdEdit(memdlg::kFileName, memdlg::kFileNameChars, fileLabel, this);
    QPushButton* browse = IdButton("...", memdlg::kBrowse, this);
    // The visible caption is three dots, which would tell a screen reader's user nothing.
    browse->setAccessibleName("Browse for the file");
    browse->setFixedWidth(browse->fontMetrics().horizontalAdvance("...") + 24);

    QGroupBox* format = Group("File Format", this);
    // Indexed by the record's file format, which is also the number the click handlers pass to
    // ChooseFormat. All three entries must be set before the loop that lays them out.
    formats_[kFileFormHex] = IdRadio("&Hex", memdlg::kFormatHex, format);
    formats_[kFileFormBinary] = IdRadio("&Binary", memdlg::kFormatBinary, format);
    formats_[kFileFormCoff] = IdRadio("&Coff", memdlg::kFormatCoff, format);
    auto* formatRow = new QHBoxLayout(format);
    for (QRadioButton* r : formats_) formatRow->addWidget(r);

    QGroupBox* pad = Group("Pad Value", this);
    const int digits = model.PadDigits();
    // Two numberings meet here: the index is the pad choice, which has a None that the fill
    // choices lack, while the captions are asked for by fill choice. Passing a pad choice to
    // PresetCaption would mix them up.
    pads_[kPadNone] = IdRadio("&None", memdlg::kPadNone, pad);
    pads_[kPadFF] = IdRadio(PresetCaption(kFillValueFF, digits), memdlg::kPresetFF, pad);
    pads_[kPad7F] = IdRadio(PresetCaption(kFillValue7F, digits), memdlg::kPresetFF + 1, pad);
    pads_[kPad00] = IdRadio(PresetCaption(kFillValue00, digits), memdlg::kPresetFF + 2, pad);
    pads_[kPadOther] = IdRadio("&Other", memdlg::kOther, pad);
    auto* padLabel = new QLabel("&Value:", pad);
    pad_ = IdEdit(memdlg::kValue, digits, padLabel, pad);
    auto* padGrid = new QGridLayout(pad);
    for (int i = 0; i < 5; ++i) padGrid->addWidget(pads_[i], 0, i);
    padGrid->addWidget(padLabel, 1, 0);
    padGrid->addWidget(pad_, 1, 1, 1, 4);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(browse);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(format);
    layout->addWidget(pad);
    layout->addWidget(OkCancel(this));
    setMinimumWidth(460);

    for (int i = 0; i < 5; ++i)
        connect(pads_[i], &QRadioButton::clicked, this, [this, i] {
            Read();
            model_.ChoosePad(i);
            Show();
        });
    for (int i = 0; i < 3; ++i)
        connect(formats_[i], &QRadioButton::clicked, this, [this, i] {
            Read();
            model_.ChooseFormat(i);
            Show();
        });
    connect(browse, &QPushButton::clicked, this, [this] {
        // Read comes first because Show, after a pick, rewrites the pad value along with the file
        // name. A cancelled pick changes neither the chosen file nor the widgets.
        Read();
        FilePickRequest request;
        request.title = res::LoadString(res::IDS_DOWNLOAD_FILE_TITLE);
        request.folder = model_.BrowseFolder();
        request.filters = model_.BrowseFilters();
        if (auto path = files_.PickFile(request)) {
            model_.Fields().fileName = *path;
            Show();
        }
    });
    Show();
}

// Collects just the two texts. The pad and format choices are already in the model, put there by
// the click handlers, and accept relies on that.
void DownloadFileDialog::Read() {
    model_.Fields().padValueText = pad_->text().toStdString();
    model_.Fields().fileName = file_->text().toStdString();
}

void DownloadFileDialog::Show() {
    const DownloadRecord& d = model_.Fields();
    file_->setText(Q(d.fileName));
    pad_->setText(Q(d.padValueText));
    // A pad choice outside 0 to 4 is shown as None, which also disables the value field.
    const int pad = d.padChoice >= 0 && d.padChoice < 5 ? d.padChoice : kPadNone;
    pads_[pad]->setChecked(true);
    pad_->setEnabled(pad == kPadOther);
    // An unknown format leaves the buttons as they are, so on the first Show none gets checked
    // here.
    if (d.fileFormat >= 0 && d.fileFormat < 3) formats_[d.fileFormat]->setChecked(true);
    formats_[kFileFormCoff]->setEnabled(model_.CoffAllowed());
}

void DownloadFileDialog::accept() {
    Read();
    // Replaces the pad value Read has just stored with its upper-case form. The file name stays as
    // typed, since letter case can matter in a path.
    model_.Fields().padValueText = S(pad_);
    if (auto refusal = model_.Check()) return ShowRefusal(ui_, this, *refusal);
    QDialog::accept();
}

// ---- Upload Memory ----

UploadDialog::UploadDialog(UploadDialogModel& model, UiServices& ui, FilePicker& files, QWidget* parent)
    : QDialog(parent), model_(model), ui_(ui), files_(files) {
    setObjectName(QString::number(kUploadTemplate));
    setWindowTitle("Upload Memory");
    setAccessibleName(windowTitle());
    auto* fileLabel = new QLabel("&File Name:", this);
    file_ = IdEdit(memdlg::kFileName, memdlg::kFileNameChars, fileLabel, this);
    QPushButton* browse = IdButton("...", memdlg::kBrowse, this);
    browse->setAccessibleName("Browse for the file");
    browse->setFixedWidth(browse->fontMetrics().horizontalAdvance("...") + 24);
    QGroupBox* format = Group("File Format", this);
    hex_ = IdRadio("&Hex", memdlg::kFormatHex, format);
    binary_ = IdRadio("&Binary", memdlg::kFormatBinary, format);
    auto* formatRow = new QHBoxLayout(format);
    formatRow->addWidget(hex_);
    formatRow->addWidget(binary_);
    QGroupBox* range = RangeGroup(this, all_, selection_, start_, end_);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(browse);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(format);
    layout->addWidget(range);
    layout->addWidget(OkCancel(this));
    setMinimumWidth(460);

    connect(all_, &QRadioButton::clicked, this, [this] {
        Read();
        model_.ChooseAll(true);
        Show();
    });
    connect(selection_, &QRadioButton::clicked, this, [this] {
        Read();
        model_.ChooseAll(false);
        Show();
    });
    connect(hex_, &QRadioButton::clicked, this, [this] {
        Read();
        model_.ChooseHex(true);
        Show();
    });
    connect(binary_, &QRadioButton::clicked, this, [this] {
        Read();
        model_.ChooseHex(false);
        Show();
    });
    connect(browse, &QPushButton::clicked, this, [this] {
        Read();
        FilePickRequest request;
        request.title = res::LoadString(res::IDS_UPLOAD_FILE_TITLE);
        request.folder = model_.BrowseFolder();
        request.filters = model_.BrowseFilters();
        request.mustExist = false;  // the upload writes the file
        if (auto path = files_.PickFile(request)) {
            model_.FileName() = *path;
            Show();
        }
    });
    // Nothing enables the address fields after this, unlike in the fill dialog, so a whole-range
    // request opens with both disabled.
    Show();
}

// The model's accessors return references, so these assignments write into the model itself. Range
// and format are left out, as the click handlers store them.
void UploadDialog::Read() {
    model_.FileName() = file_->text().toStdString();
    model_.StartText() = start_->text().toStdString();
    model_.EndText() = end_->text().toStdString();
}

void UploadDialog::Show() {
    file_->setText(Q(model_.FileName()));
    start_->setText(Q(model_.StartText()));
    end_->setText(Q(model_.EndText()));
    (model_.WholeRange() ? all_ : selection_)->setChecked(true);
    start_->setEnabled(!model_.WholeRange());
    end_->setEnabled(!model_.WholeRange());
    (model_.HexFormat() ? hex_ : binary_)->setChecked(true);
}

// Read stores all three texts as typed, then the two addresses are replaced by their upper-case
// forms before the check sees them.
void UploadDialog::accept() {
    Read();
    model_.StartText() = S(start_);
    model_.EndText() = S(end_);
    if (auto refusal = model_.Check()) return ShowRefusal(ui_, this, *refusal);
    QDialog::accept();
}

// ---- the face ----

QtMemoryDialogs::QtMemoryDialogs(QWidget* parent, UiServices& ui, FilePicker& files)
    : parent_(parent), ui_(ui), files_(files) {}

std::optional<FillRecord> QtMemoryDialogs::RunFillDialog(const FillRecord& record, uint32_t lower, uint32_t upper,
                                                        int valueDigits) {
    // The model is declared before the dialog, which keeps a reference to it, so it is destroyed
    // after the dialog.
    FillMemoryDialogModel model;
    model.SetRequest(record, lower, upper, valueDigits);
    FillMemoryDialog dialog(model, ui_, parent_);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    FillRecord out;
    model.GetRequest(out);
    return out;
}

std::optional<DownloadRecord> QtMemoryDialogs::RunDownloadDialog(const DownloadRecord& record, int padDigits,
                                                                bool codeMemory) {
    DownloadFileDialogModel model;
    // Has to precede the dialog's construction, which asks the model for the pad digits and
    // whether Coff is allowed.
    model.SetRequest(record, padDigits, codeMemory);
    DownloadFileDialog dialog(model, ui_, files_, parent_);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    DownloadRecord out;
    model.GetRequest(out);
    return out;
}

std::optional<UploadRecord> QtMemoryDialogs::RunUploadDialog(const UploadRecord& record, uint32_t lower,
                                                            uint32_t upperEnd, const std::string& defaultExtension) {
    UploadDialogModel model;
    model.SetRequest(record, lower, upperEnd, defaultExtension);
    UploadDialog dialog(model, ui_, files_, parent_);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Starts from the caller's record, so whatever GetRequest does not set keeps the value it came
    // in with. The other two dialogs start from a fresh record.
    UploadRecord out = record;
    model.GetRequest(out);
    return out;
}

}  // namespace nwb::qt
