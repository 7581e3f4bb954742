/*
 * Builds the Options sheet and its Syntax Coloring dialog, and moves their values between the
 * controls, the pages' state objects and the profile. The editor and workspace pages load their
 * state from the profile on construction. Editor controls mostly change that state as the user
 * works, while the workspace page reads its check box only on apply. The sheet's StorePages, run
 * by both Apply and OK, has the two pages take their values and then writes them in a single
 * profile update. The coloring dialog edits a state of its own, and the editor page copies the
 * result back only after the dialog is accepted.
 */
#include "ide/shell/qt/options_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace nwb::qt {
namespace {

// The lowest byte of a Colour is red, the next green and the third blue. 0x0080FF therefore gives
// red 255, green 128, blue 0.
QColor ToQColor(Colour c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The sample labels and their change buttons, in the dialog's order.
struct ChromaRow {
    // The slot indexes samples_, state_.colours and kChromaSlotNames alike; the row's place in the
    // table decides only where it stands in the grid.
    int slot;
    const char* sampleId;
    const char* buttonId;
    // Each text puts its mnemonic on a different letter (C, h, a, n, g), so that the keyboard can
    // reach each of the five buttons.
    const char* buttonText;
};
constexpr ChromaRow kChromaRows[] = {
    {CChromaState::Keywords, "32854", "32845", "&Change..."},
    {CChromaState::Quotes, "32855", "32847", "C&hange..."},
    {CChromaState::Comments, "32856", "32846", "Ch&ange..."},
    {CChromaState::DefaultText, "32857", "32852", "Cha&nge..."},
    {CChromaState::Background, "32858", "32853", "Chan&ge..."},
};

}  // namespace

// ---- Syntax Coloring ----

CChromaDialog::CChromaDialog(UiServices& ui, QWidget* parent) : QDialog(parent), ui_(ui) {
    setObjectName("3925");
    setWindowTitle("Syntax Coloring");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    use_ = new QCheckBox("&Use syntax coloring", this);
    use_->setObjectName("32843");
    auto* group = new QGroupBox("Current Colors", this);
    auto* grid = new QGridLayout(group);
    int row = 0;
    for (const ChromaRow& r : kChromaRows) {
        auto* sample = new QLabel(kChromaSlotNames[static_cast<size_t>(r.slot)], group);
        sample->setObjectName(r.sampleId);
        sample->setAccessibleName(kChromaSlotNames[static_cast<size_t>(r.slot)]);
        sample->setAutoFillBackground(true);  // opaque: the background colour shows behind the text
        sample->setMinimumWidth(140);
        sample->setContentsMargins(6, 3, 6, 3);
        samples_[static_cast<size_t>(r.slot)] = sample;
        auto* change = new QPushButton(r.buttonText, group);
        change->setObjectName(r.buttonId);
        // The five buttons read the same on screen, so the accessible name adds the slot to tell
        // them apart.
        change->setAccessibleName(QString("Change ") + kChromaSlotNames[static_cast<size_t>(r.slot)]);
        // The slot is captured by value, so each button keeps its own after the loop has moved on.
        connect(change, &QPushButton::clicked, this, [this, slot = r.slot] { OnChangeColour(slot); });
        grid->addWidget(sample, row, 0);
        grid->addWidget(change, row, 1);
        ++row;
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setObjectName("1");
    box->button(QDialogButtonBox::Cancel)->setObjectName("2");
    // The check box reaches state_.chroma only here, on OK. Chosen colours are already in state_
    // by then, so a caller that calls StoreColours after an accepted exec gets both.
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        state_.chroma = use_->isChecked() ? 1 : 0;
        accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(use_);
    layout->addWidget(group);
    layout->addWidget(box);
}

// Call this before exec: it fills the state first, then sets the check box and the samples from
// it.
void CChromaDialog::LoadColours(const ColourRecord& record) {
    state_.LoadColours(record);
    use_->setChecked(state_.chroma != 0);
    Repaint();
}

void CChromaDialog::StoreColours(ColourRecord& record) const { state_.StoreColours(record); }

// An empty answer from the chooser leaves the slot's colour as it was.
void CChromaDialog::OnChangeColour(int slot) {
    auto chosen = ui_.ChooseColour(state_.colours[static_cast<size_t>(slot)]);
    if (!chosen) return;
    state_.colours[static_cast<size_t>(slot)] = *chosen;
    Repaint();
}

// Redoes every sample, not just the changed one, because all of them are drawn on the Background
// slot's colour. A new background alters five labels at once.
void CChromaDialog::Repaint() {
    for (int slot = 0; slot < CChromaState::kSlotCount; ++slot) {
        QLabel* sample = samples_[static_cast<size_t>(slot)];
        QPalette p = sample->palette();
        p.setColor(QPalette::WindowText, ToQColor(state_.TextColour(slot)));
        p.setColor(QPalette::Window, ToQColor(state_.colours[CChromaState::Background]));
        sample->setPalette(p);
        sample->update();
    }
}

// ---- Editor ----

NrEditorPage::NrEditorPage(UiServices& ui, platform::ProfileStore& profile, QWidget* parent)
    : PropertyPage(parent), ui_(ui) {
    // The radio buttons exclude one another within their parent, so the two group boxes keep the
    // .h choice and the tabs or spaces choice independent.
    setObjectName("234");
    setAccessibleName("Editor");
    auto* header = new QGroupBox("Treat .h Files as", this);
    hAsm_ = new QRadioButton("&ASM Files", header);
    hAsm_->setObjectName("1153");
    hC_ = new QRadioButton("&C Files", header);
    hC_->setObjectName("1154");
    auto* headerRow = new QHBoxLayout(header);
    headerRow->addWidget(hAsm_);
    headerRow->addWidget(hC_);

    auto* kindLabel = new QLabel("File T&ype:", this);
    kind_ = new QComboBox(this);
    kind_->setObjectName("1125");
    // The items follow kFileKindNames, so a combo index is used directly as the file kind in
    // state_.kind and OnFileTypeChanged.
    for (const char* name : kFileKindNames) kind_->addItem(name);
    kindLabel->setBuddy(kind_);
    auto* colour = new QPushButton("Set &Color ...", this);
    colour->setObjectName("1014");
    auto* font = new QPushButton("Set &Font ...", this);
    font->setObjectName("1243");

    auto* tabGroup = new QGroupBox("Tab Settings", this);
    tabs_ = new QRadioButton("Insert &Tabs", tabGroup);
    tabs_->setObjectName("1185");
    spaces_ = new QRadioButton("Insert &Spaces", tabGroup);
    spaces_->setObjectName("1184");
    auto* sizeLabel = new QLabel("Tab Si&ze:", tabGroup);
    tabSize_ = new QLineEdit(tabGroup);
    tabSize_->setObjectName("1002");
    tabSize_->setMaximumWidth(60);
    sizeLabel->setBuddy(tabSize_);
    showTabs_ = new QCheckBox("Sho&w Tabs", tabGroup);
    showTabs_->setObjectName("1245");
    auto* tabGrid = new QGridLayout(tabGroup);
    tabGrid->addWidget(tabs_, 0, 0);
    tabGrid->addWidget(sizeLabel, 0, 1);
    tabGrid->addWidget(tabSize_, 0, 2);
    tabGrid->addWidget(spaces_, 1, 0);
    tabGrid->addWidget(showTabs_, 1, 1, 1, 2);

    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(kindLabel);
    kindRow->addWidget(kind_, 1);
    kindRow->addWidget(colour);
    kindRow->addWidget(font);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addLayout(kindRow);
    layout->addWidget(tabGroup);
    layout->addStretch();

    // The controls are filled before any signal is connected. Otherwise this first fill could run
    // the handlers below and mark an untouched page as modified.
    state_.Init(profile);
    kind_->setCurrentIndex(state_.kind);
    (state_.headerKind ? hAsm_ : hC_)->setChecked(true);
    ShowEditCopy();

    connect(kind_, &QComboBox::currentIndexChanged, this, [this](int k) { OnFileTypeChanged(k); });
    connect(colour, &QPushButton::clicked, this, [this] { OnSetColor(); });
    connect(font, &QPushButton::clicked, this, [this] { OnSetFont(); });
    // The radio buttons use clicked, which setChecked does not emit, so ShowEditCopy can set them
    // without running these handlers.
    connect(tabs_, &QRadioButton::clicked, this, [this] {
        state_.edit.keepTabs = 1;
        state_.modified = true;
    });
    connect(spaces_, &QRadioButton::clicked, this, [this] {
        state_.edit.keepTabs = 0;
        state_.modified = true;
    });
    connect(hAsm_, &QRadioButton::clicked, this, [this] {
        state_.headerKind = 1;
        state_.modified = true;
    });
    connect(hC_, &QRadioButton::clicked, this, [this] {
        state_.headerKind = 0;
        state_.modified = true;
    });
    // A number in range is taken as it is typed; anything else is refused on leaving.
    connect(tabSize_, &QLineEdit::textEdited, this, [this](const QString& t) {
        // The returned message is dropped on purpose while typing, since a half-typed number may
        // be out of range. OnKillActive parses the text again and shows it.
        state_.TakeTabSize(t.toStdString());
        state_.modified = true;
    });
    connect(showTabs_, &QCheckBox::toggled, this, [this](bool on) {
        state_.edit.showTabs = on ? 1 : 0;
        state_.modified = true;
    });
}

// Shows state_.edit in the tab controls. setText does not emit textEdited, so the size written
// here is not parsed back into the state.
void NrEditorPage::ShowEditCopy() {
    (state_.edit.keepTabs ? tabs_ : spaces_)->setChecked(true);
    tabSize_->setText(QString::number(state_.edit.tabSize));
    showTabs_->setChecked(state_.edit.showTabs != 0);
}

// The state must switch kinds first, because ShowEditCopy then reads the edit values that belong
// to the new kind.
void NrEditorPage::OnFileTypeChanged(int kind) {
    state_.OnFileTypeChanged(kind);
    ShowEditCopy();
}

// An empty answer changes nothing. No control on the page shows the font, so there is nothing to
// refresh afterwards.
void NrEditorPage::OnSetFont() {
    auto chosen = ui_.ChooseFont(state_.FontRequest());
    if (chosen) state_.ApplyFont(*chosen);
}

void NrEditorPage::OnSetColor() {
    CChromaDialog dlg(ui_, this);
    dlg.LoadColours(state_.edit.colours);
    // Any result but Accepted returns before StoreColours, so a cancelled dialog leaves
    // edit.colours and the modified flag alone.
    if (dlg.exec() != QDialog::Accepted) return;
    dlg.StoreColours(state_.edit.colours);
    state_.modified = true;
}

// Returns false when the tab size is refused, after showing the message and selecting the text for
// retyping. No message from TakeTabSize means the number was taken.
bool NrEditorPage::OnKillActive() {
    if (auto message = state_.TakeTabSize(tabSize_->text().toStdString())) {
        ui_.MessageBox(*message, MsgIcon::Warning, MsgButtons::Ok);
        tabSize_->setFocus();
        tabSize_->selectAll();
        return false;
    }
    return true;
}

void NrEditorPage::OnSetActive() {
    // The callback is supplied by the sheet and may be empty; calling an empty std::function would
    // throw.
    if (activated) activated();
}

// Goes through the same tab size check as leaving the page, so Commit runs only with a size that
// was accepted.
bool NrEditorPage::OnApply() {
    if (!OnKillActive()) return false;
    state_.Commit();
    return true;
}

// ---- Workspace ----

NrWksPage::NrWksPage(platform::ProfileStore& profile, QWidget* parent) : PropertyPage(parent) {
    setObjectName("253");
    setAccessibleName("Workspace");
    save_ = new QCheckBox("&Enable saving workspace.", this);
    save_->setObjectName("43075");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(save_);
    layout->addStretch();
    state_.Init(profile);
    save_->setChecked(state_.saveWorkspace != 0);
}

void NrWksPage::OnSetActive() {
    save_->setFocus();
    if (activated) activated();
}

// The check box has no signal connected, so state_ lags behind it until this runs. It must come
// before the state is written.
void NrWksPage::OnApply() { state_.saveWorkspace = save_->isChecked() ? 1 : 0; }

// ---- the sheet ----

NrOptionsSheet::NrOptionsSheet(UiServices& ui, platform::ProfileStore& profile, SettingsWriteFailures& failures,
                               QWidget* parent)
    : PropertySheet("Options", parent), ui_(ui), profile_(profile), failures_(failures) {
    setObjectName("NrOptionsSheet");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    editor_ = new NrEditorPage(ui, profile, this);
    workspace_ = new NrWksPage(profile, this);
    types_ = new NrFileTypesPP(ui, this);
    // The handler and both activation callbacks are in place before the first AddPage, so an
    // activation caused by adding a page would already find them.
    SetApplyHandler([this] { StorePages(); });
    // Apply is hidden while the editor page is active; the workspace page shows
    // it again; the file-types page leaves it as it is.
    editor_->activated = [this] { ApplyButton()->setVisible(false); };
    workspace_->activated = [this] { ApplyButton()->setVisible(true); };
    AddPage(editor_, "Editor");
    AddPage(workspace_, "Workspace");
    AddPage(types_, "File Types");
}

// A refused tab size leaves the editor's values out of the update, but the workspace setting is
// still written.
void NrOptionsSheet::StorePages() {
    // Both pages' values in one update: one read, at most one write.
    const bool editorValues = editor_->OnApply();
    // Brings the check box into the page's state before the update below writes that state.
    workspace_->OnApply();
    std::string reason;
    // Update reports failure by returning false and filling reason, which is recorded together
    // with the profile's path.
    if (!profile_.Update(
        [&](platform::ProfileEdit& e) {
            if (editorValues) editor_->State().Write(e);
            workspace_->State().Write(e);
        },
        &reason))
        failures_.Add(profile_.Path(), reason);
    // Runs after success as well, so whatever failures_ holds is reported through the same call.
    failures_.Say(ui_);
}

// OK stores by the same path as Apply, with the same tab size check and the same reporting of
// failures.
void NrOptionsSheet::OnOK() { StorePages(); }

}  // namespace nwb::qt
