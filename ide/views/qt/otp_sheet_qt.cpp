/*
 * Shows the engine's OTP settings in three pages of widgets and writes the edits back. The device
 * page works on the widgets directly, while the options and serial pages keep a model between
 * widgets and settings: Read copies widgets to the model, Show copies the model to widgets, and
 * Store ends in the engine's settings. A page stores nothing until it has been initialised or
 * shown, so untouched widgets can't overwrite real settings. Open has to run after the engine
 * knows the sheet, and closeEvent does the storing once, before the sheet deletes itself.
 */
#include "ide/views/qt/otp_sheet_qt.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ide/project/qt/qt_combo.h"
#include "ide/project/ui_services.h"
#include "ide/res/strings.h"
#include "ide/views/qt/dialog_parts.h"
#include "platform/gcc12_warnings.h"

namespace nwb::qt {
namespace {

// The numbers become the pages' object names, by which a page can be looked up.
constexpr int kDeviceTemplate = 220;
constexpr int kOptionsTemplate = 3926;
constexpr int kSerialTemplate = 221;
constexpr int kSheetWidth = 460, kSheetHeight = 296;

QString Q(const std::string& s) { return QString::fromStdString(s); }

void Warn(UiServices& ui, unsigned id) { ui.MessageBox(res::LoadString(id), MsgIcon::Warning, MsgButtons::Ok); }

}  // namespace

// ---- Device ----

OtpDevicePage::OtpDevicePage(OtpEngine& engine, UiServices& ui, QWidget* parent)
    : PropertyPage(parent), engine_(engine), ui_(ui) {
    setObjectName(QString::number(kDeviceTemplate));
    setAccessibleName("Device");
    auto* selection = new QGroupBox("Device/Topmark Selection", this);
    auto* deviceLabel = new QLabel("&Device:", selection);
    device_ = IdCombo(otpdlg::kDevice, deviceLabel, selection);
    topmarkLabel_ = new QLabel("&Topmark:", selection);
    topmarkLabel_->setObjectName(QString::number(otpdlg::kTopmarkLabel));
    topmark_ = IdCombo(otpdlg::kTopmark, topmarkLabel_, selection);
    // The engine fills and reads the lists through these wrappers, while the page keeps the raw
    // combo boxes for signals, visibility and layout.
    deviceList_ = std::make_unique<QtComboBox>(device_);
    topmarkList_ = std::make_unique<QtComboBox>(topmark_);
    auto* selectionGrid = new QGridLayout(selection);
    selectionGrid->addWidget(deviceLabel, 0, 0);
    selectionGrid->addWidget(device_, 0, 1);
    selectionGrid->addWidget(topmarkLabel_, 1, 0);
    selectionGrid->addWidget(topmark_, 1, 1);
    selectionGrid->setColumnStretch(1, 1);

    auto* operations = new QGroupBox("OTP Operations", this);
    auto* grid = new QGridLayout(operations);
    // Each entry pairs a button with its engine call. Six entries at three to a row fill rows 0
    // and 1, for example at = 4 gives row 1, column 1, which leaves row 2 for Cancel.
    const struct {
        const char* text;
        unsigned id;
        std::function<void()> run;
    } buttons[] = {
        {"&Blank Check", otpdlg::kBlankCheck, [this] { engine_.OtpBlankCheckIfAllowed(); }},
        {"&Program", otpdlg::kProgram, [this] { engine_.OtpProgramIfReady(); }},
        {"&Verify", otpdlg::kVerify, [this] { engine_.OtpVerifyIfAllowed(); }},
        {"&Examine", otpdlg::kExamine, [this] { engine_.OtpExamineIfAllowed(); }},
        {"&OTP Check Sum", otpdlg::kOtpChecksum, [this] { engine_.OtpChecksum(); }},
        {"&Ram Check Sum", otpdlg::kRamChecksum, [this] { engine_.RamChecksum(); }},
    };
    int at = 0;
    for (const auto& b : buttons) {
        QPushButton* button = IdButton(b.text, b.id, operations);
        grid->addWidget(button, at / 3, at % 3);
        ++at;
        // The function is copied into the connection because the table is local to the constructor
        // and gone by the first click.
        connect(button, &QPushButton::clicked, this, [this, run = b.run] { Operation(run); });
    }
    QPushButton* cancel = IdButton("&Cancel OTP Process", otpdlg::kCancel, operations);
    grid->addWidget(cancel, 2, 0, 1, 3);
    // Cancel doesn't go through Operation: it has to reach the engine even while the operation
    // rule would refuse a new operation.
    connect(cancel, &QPushButton::clicked, this, [this] { engine_.CancelOtpFromSheet(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(selection);
    layout->addWidget(operations);
    layout->addStretch();
    // Filling a list or restoring a selection in code also emits currentIndexChanged. The filling_
    // flag keeps such changes from being taken for the user's choice.
    connect(device_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) OnDeviceChanged();
    });
    connect(topmark_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) OnTopmarkChanged();
    });
}

// Defined here, where QtComboBox is a complete type; the header only declares it, and the
// unique_ptr members need the full type to delete it.
OtpDevicePage::~OtpDevicePage() = default;

std::string OtpDevicePage::SelectedDevice() const { return deviceList_->SelectedText(); }
std::string OtpDevicePage::SelectedTopmark() const { return topmarkList_->SelectedText(); }

// The device must be selected before the topmarks are filled, since that list depends on it. With
// no device selected the topmark list is left alone. The initialized_ flag is set last and from
// then on lets Store write and the change handlers call CheckOtpDevice.
void OtpDevicePage::Initialize() {
    filling_ = true;
    engine_.FillOtpDeviceList(*deviceList_);
    OTPDEVICE record;
    engine_.GetOtpDevice(record);
    if (!record.device.empty()) SelectOtpListText(*deviceList_, record.device);
    if (device_->currentIndex() >= 0) {
        engine_.FillOtpTopmarkList(*topmarkList_, SelectedDevice());
        // Falls back to the first topmark when the record names none or names one the list doesn't
        // have.
        if (record.topmark.empty() || !SelectOtpListText(*topmarkList_, record.topmark)) topmarkList_->SetCurSel(0);
    }
    filling_ = false;
    UpdateTopmarkControls();
    initialized_ = true;
}

void OtpDevicePage::UpdateTopmarkControls() {
    // A device without topmarks has no list to choose from.
    const bool topmarkless = topmark_->count() == 0;
    topmark_->setVisible(!topmarkless);
    topmark_->setEnabled(!topmarkless);
    topmarkLabel_->setVisible(!topmarkless);
    topmarkLabel_->setEnabled(!topmarkless);
    // The label text is compared with its colon, then shown with a mnemonic. The accessible name
    // drops the last character, so "Memory:" is announced as "Memory".
    const QString label = Q(TopmarkLabel(SelectedTopmark()));
    topmarkLabel_->setText(label == "Memory:" ? "&Memory:" : "&Topmark:");
    topmark_->setAccessibleName(label.chopped(1));
}

// Refilling the topmarks would fire OnTopmarkChanged, so filling_ covers both the refill and the
// restore. When the operation rule refuses, the combo has already changed; it is set back to the
// device in the engine's settings, and the topmark list, not yet touched, still fits it. Each path
// must clear filling_, or later choices by the user would be ignored.
void OtpDevicePage::OnDeviceChanged() {
    filling_ = true;
    if (engine_.IsOtpOperationAllowed()) {
        engine_.FillOtpTopmarkList(*topmarkList_, SelectedDevice());
        topmarkList_->SetCurSel(0);
        filling_ = false;
        UpdateTopmarkControls();
        if (initialized_) engine_.CheckOtpDevice();
        return;
    }
    SelectOtpListText(*deviceList_, engine_.Settings().device.device);
    filling_ = false;
    Warn(ui_, res::IDS_EMULATOR_RUNNING);
}

// The user's choice has already taken effect in the combo, so a refusal puts back the topmark from
// the settings. Only that restore needs the filling_ guard, as the accepted path changes no
// selection.
void OtpDevicePage::OnTopmarkChanged() {
    if (engine_.IsOtpOperationAllowed()) {
        UpdateTopmarkControls();
        if (initialized_) engine_.CheckOtpDevice();
        return;
    }
    filling_ = true;
    SelectOtpListText(*topmarkList_, engine_.Settings().device.topmark);
    filling_ = false;
    Warn(ui_, res::IDS_EMULATOR_RUNNING);
}

// The rule is asked at each click rather than when the buttons are made, because the answer can
// change while the modeless sheet is open.
void OtpDevicePage::Operation(const std::function<void()>& run) {
    if (engine_.IsOtpOperationAllowed()) run();
    else Warn(ui_, res::IDS_EMULATOR_RUNNING);
}

// Before Initialize the lists are empty, and storing then would replace the engine's device record
// with blank names. The checksums are kept as text and turned back into numbers here.
void OtpDevicePage::Store() {
    if (!initialized_) return;
    OTPDEVICE& d = engine_.Settings().device;
    d.device = SelectedDevice();
    d.topmark = SelectedTopmark();
    d.programmedChecksum = ChecksumValue(programmed_);
    d.examinedChecksum = ChecksumValue(examined_);
}

// ---- Options ----

OtpOptionsPage::OtpOptionsPage(OtpEngine& engine, UiServices& ui, QWidget* parent)
    : PropertyPage(parent), engine_(engine), ui_(ui) {
    setObjectName(QString::number(kOptionsTemplate));
    setAccessibleName("Programming Options");
    auto* grid = new QGridLayout;
    // The texts "Check1", "Check2" and so on are placeholders until OnSetActive puts in the names
    // the engine gives.
    for (int k = 0; k < otpdlg::kOptionCount; ++k) {
        checks_[k] = IdCheck(QString("Check%1").arg(k + 1), otpdlg::kOptionChecks[static_cast<size_t>(k)], this);
        // Bits 0-3 fill the left column, 4-7 the right one, then the pairs alternate row by row.
        const int row = k < 8 ? k % 4 : 4 + (k - 8) / 2;
        // For example, k = 5 lands in row 1, column 1; k = 9 in row 4, column 1; k = 10 in row 5,
        // column 0.
        const int column = k < 8 ? k / 4 : k % 2;
        grid->addWidget(checks_[k], row, column);
    }
    QPushButton* readEmulator = IdButton("Read &Emulator", otpdlg::kReadEmulator, this);
    readEmulator->hide();
    readEmulator->setEnabled(false);
    readDevice_ = IdButton("Read &Device", otpdlg::kReadDevice, this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(readEmulator);
    buttons->addWidget(readDevice_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
    // The read goes into the engine's settings first; the model takes it from there, and Show then
    // moves it to the boxes.
    connect(readDevice_, &QPushButton::clicked, this, [this] {
        if (!engine_.IsOtpOperationAllowed()) return Warn(ui_, res::IDS_EMULATOR_RUNNING);
        engine_.ReadOtpOptionsFromDevice();
        model_.ShowReadDevice(engine_.Settings().options, engine_.Settings().options);
        Show();
    });
}

// Names are fetched on each activation, so the boxes follow the engine's current list. The count
// is capped at the number of boxes: with five names boxes 0 to 4 appear and the rest are hidden
// and disabled. Setting model_.shown lets Store write from now on.
void OtpOptionsPage::OnSetActive() {
    std::vector<std::string> names;
    engine_.GetOtpOptionNames(names);
    readDevice_->setEnabled(engine_.CanReadOtpDevice());
    model_.shownCount = std::min(static_cast<int>(names.size()), otpdlg::kOptionCount);
    for (int k = 0; k < otpdlg::kOptionCount; ++k) {
        const bool shown = k < model_.shownCount;
        if (shown) {
            checks_[k]->setText(Q(names[static_cast<size_t>(k)]));
            checks_[k]->setAccessibleName(Q(names[static_cast<size_t>(k)]));
        }
        checks_[k]->setVisible(shown);
        checks_[k]->setEnabled(shown);
    }
    model_.shown = true;
    Show();
}

void OtpOptionsPage::SetChecks(int word) {
    model_.SetChecks(word);
    Show();
}

// Sets hidden boxes as well, so each widget agrees with the model whatever number is visible.
void OtpOptionsPage::Show() {
    for (int k = 0; k < otpdlg::kOptionCount; ++k) checks_[k]->setChecked(model_.checks[static_cast<size_t>(k)]);
}

// Hidden boxes are read too. The user can't click them, so they return what Show last put there.
void OtpOptionsPage::Read() {
    for (int k = 0; k < otpdlg::kOptionCount; ++k) model_.checks[static_cast<size_t>(k)] = checks_[k]->isChecked();
}

void OtpOptionsPage::Store() {
    if (!model_.shown) return;
    Read();
    engine_.Settings().options = model_.ReadChecks();
}

// ---- Serialization ----

OtpSerialPage::OtpSerialPage(OtpEngine& engine, UiServices& ui, QWidget* parent)
    : PropertyPage(parent), engine_(engine), ui_(ui) {
    setObjectName(QString::number(kSerialTemplate));
    setAccessibleName("Device Serialization");
    // Radio buttons exclude each other within one parent, so each choice needs its own group box:
    // method, size and number base are picked independently.
    auto* method = new QGroupBox("Method", this);
    const char* methodTexts[] = {"&None", "&Pseudorandom", "&Sequential"};
    auto* methodRow = new QVBoxLayout(method);
    for (int i = 0; i < 3; ++i) {
        // The index is used three ways: as the offset from the first control id, as the array
        // position and as the value of model_.method. The ids must therefore be consecutive.
        methods_[i] = IdRadio(methodTexts[i], otpdlg::kMethodNone + static_cast<unsigned>(i), method);
        methodRow->addWidget(methods_[i]);
    }
    auto* addressGroup = new QGroupBox("Address (Hex)", this);
    auto* addressLabel = new QLabel("&Address (Hex):", addressGroup);
    address_ = IdEdit(otpdlg::kAddress, otpdlg::kAddressChars, addressLabel, addressGroup);
    auto* addressRow = new QHBoxLayout(addressGroup);
    addressRow->addWidget(addressLabel);
    addressRow->addWidget(address_);
    auto* size = new QGroupBox("Serial Number Size", this);
    auto* sizeRow = new QGridLayout(size);
    for (int i = 0; i < 4; ++i) {
        // The array position is one less than the byte count, so sizes_[2] is the 3-byte choice.
        sizes_[i] = IdRadio(QString("&%1-Byte").arg(i + 1), otpdlg::kSizeOne + static_cast<unsigned>(i), size);
        sizeRow->addWidget(sizes_[i], i / 2, i % 2);
    }
    auto* number = new QGroupBox("Serial Number", this);
    auto* numberLabel = new QLabel("Serial N&umber:", number);
    // The limit of 10 characters holds only until Show replaces it with the model's own limit.
    serial_ = IdEdit(otpdlg::kSerial, 10, numberLabel, number);
    decimal_ = IdRadio("&Decimal", otpdlg::kDecimal, number);
    hex_ = IdRadio("&Hexadecimal", otpdlg::kHexadecimal, number);
    auto* numberGrid = new QGridLayout(number);
    numberGrid->addWidget(numberLabel, 0, 0);
    numberGrid->addWidget(serial_, 0, 1);
    numberGrid->addWidget(decimal_, 1, 0);
    numberGrid->addWidget(hex_, 1, 1);
    auto* grid = new QGridLayout(this);
    grid->addWidget(method, 0, 0, 2, 1);
    grid->addWidget(addressGroup, 0, 1);
    grid->addWidget(size, 1, 1);
    grid->addWidget(number, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);

    // Read comes first because Show rewrites both text fields, and text typed since the last Read
    // would be lost. The clicked signal isn't emitted by setChecked, so Show can't set these
    // handlers off again.
    for (int i = 0; i < 3; ++i)
        connect(methods_[i], &QRadioButton::clicked, this, [this, i] {
            Read();
            model_.method = i;
            Show();
        });
    for (int i = 0; i < 4; ++i)
        connect(sizes_[i], &QRadioButton::clicked, this, [this, i] {
            Read();
            model_.size = i + 1;
            Show();
        });
    // The model needs the typed text before the number base changes, so Read precedes the choice;
    // Show then puts back the text and its length limit.
    connect(decimal_, &QRadioButton::clicked, this, [this] {
        Read();
        model_.ChooseDecimal();
        Show();
    });
    connect(hex_, &QRadioButton::clicked, this, [this] {
        Read();
        model_.ChooseHexadecimal();
        Show();
    });
}

// The flag is set once the widgets hold the loaded values; until then OnKillActive and Store leave
// the empty fields unread.
void OtpSerialPage::OnSetActive() {
    model_.Load(engine_.Settings());
    Show();
    model_.shown = true;
}

void OtpSerialPage::Read() {
    model_.addressText = address_->text().toStdString();
    model_.serialText = serial_->text().toStdString();
}

// The clamps keep an odd stored value from indexing outside the arrays: method 5 checks the third
// button, size 0 the first. Only the display is clamped, not the model.
void OtpSerialPage::Show() {
    methods_[std::clamp(model_.method, 0, 2)]->setChecked(true);
    sizes_[std::clamp(model_.size, 1, 4) - 1]->setChecked(true);
    (model_.rep == 1 ? hex_ : decimal_)->setChecked(true);
    // The limit must be set before the text, because setText cuts the text to the limit in force.
    serial_->setMaxLength(model_.SerialLimit());
    address_->setText(Q(model_.addressText));
    serial_->setText(Q(model_.serialText));
    const bool on = model_.ControlsEnabled();
    // The method buttons are left out, so the user can still pick another method while the rest is
    // disabled.
    for (QWidget* w : std::initializer_list<QWidget*>{sizes_[0], sizes_[1], sizes_[2], sizes_[3], hex_, decimal_,
                                                      address_, serial_})
        w->setEnabled(on);
}

// Returns true when the page may be left. A refusal takes one of two forms: the field at fault is
// reset to "0" and focused without a message, or ShowRefusal reports it. Both return false.
bool OtpSerialPage::OnKillActive() {
    if (!model_.shown) return true;
    Read();
    const auto refusal = model_.Validate(engine_.GetOtpRomSize());
    if (!refusal) return true;
    if (refusal->resetField) {
        // The two warnings are silenced around the string assignment only; each begin needs its
        // own end.
        NV_GCC12_IGNORE_BEGIN("-Wrestrict")
        NV_GCC12_IGNORE_BEGIN("-Wstringop-overflow")
        (refusal->refusal.focus == otpdlg::kSerial ? model_.serialText : model_.addressText) = "0";
        NV_GCC12_IGNORE_END
        NV_GCC12_IGNORE_END
        Show();
        Control(this, refusal->refusal.focus)->setFocus();
    } else {
        ShowRefusal(ui_, this, refusal->refusal);
    }
    return false;
}

void OtpSerialPage::Store() {
    if (!model_.shown) return;
    Read();
    model_.Store(engine_.Settings());
}

// Updates just the serial field instead of calling Show, so an address being typed and not yet
// read stays as it is.
void OtpSerialPage::ShowSerialNumber(uint32_t number) {
    model_.ShowSerialNumber(number);
    serial_->setText(Q(model_.serialText));
}

// ---- the sheet ----

OtpConfigurationSheet::OtpConfigurationSheet(OtpEngine& engine, UiServices& ui, std::function<void()> closed,
                                             QWidget* parent)
    : PropertySheet(QString::fromStdString(res::LoadString(res::IDS_OTP_CONFIGURATION)), parent),
      engine_(engine),
      closed_(std::move(closed)) {
    // Closing ends the object's life, so a holder needs a pointer that clears itself, such as
    // QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlag(Qt::Window);
    setAccessibleName(windowTitle());
    // A modeless sheet has nothing to confirm: its one button closes it, as Escape does.
    OkButton()->disconnect();
    OkButton()->setText("C&lose");
    OkButton()->setAccessibleName("Close");
    connect(OkButton(), &QPushButton::clicked, this, [this] { close(); });
    CancelButton()->setVisible(false);
    device_ = new OtpDevicePage(engine, ui);
    options_ = new OtpOptionsPage(engine, ui);
    serial_ = new OtpSerialPage(engine, ui);
    AddPage(device_, "Device");
    AddPage(options_, "Programming Options");
    AddPage(serial_, "Device Serialization");
}

// The lists come first, so the engine can ask the sheet for its selected device. The options are
// written before they are read back, and the read is skipped when the operation rule refuses; the
// boxes then show the word already in the settings.
void OtpConfigurationSheet::Open() {
    device_->Initialize();
    engine_.WriteOtpOptions();
    if (engine_.IsOtpOperationAllowed()) engine_.ReadOtpOptionsFromEmulator();
    options_->SetChecks(engine_.Settings().options);
    resize(kSheetWidth, kSheetHeight);
}

// Leaves out the device page, which closeEvent stores itself.
void OtpConfigurationSheet::StorePages() {
    serial_->Store();
    options_->Store();
}

void OtpConfigurationSheet::closeEvent(QCloseEvent* e) {
    // A sheet can get more than one close request before it is deleted. The flag is set before the
    // calls below, so even a close arriving during them can't store or notify twice.
    if (!left_) {
        left_ = true;
        device_->Store();
        // Leaving the engine stores the serial and options pages and forgets the device check.
        engine_.SetSheet(nullptr);
        if (closed_) closed_();
    }
    // Not the dialog's own handling, which would reject (and so close) again.
    QWidget::closeEvent(e);
}

}  // namespace nwb::qt
