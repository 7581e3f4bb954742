/*
 * Builds the linker's settings pages: four have a layout of their own, and one table-driven list
 * page serves the other categories. They edit one shared LinkerPages, so the bounds mode kept with
 * the memory map also decides the end headings of the list pages. Load copies the state into the
 * widgets, Check tests what was typed, and Save copies it back but does nothing before the page
 * has been loaded. Each page's destructor calls Save as well. List pages change their rows through
 * LinkerEditDialog, whose radix and bounds choice flows back into the shared state.
 */
#include "ide/settings/qt/linker_page_widgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <vector>

#include "ide/project/project_paths.h"
#include "ide/settings/linker_dialog_rules.h"
#include "ide/settings/qt/linker_edit_dialog.h"
#include "ide/settings/qt/single_line.h"

namespace nwb::qt {

namespace {

QString Id(int id) { return ControlId(id); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// ---- General ----

class GeneralPage : public LinkerPageWidget {
public:
    GeneralPage(LinkerPages& p, const SettingsPageContext& c, CategorySwitch s) : LinkerPageWidget(p, kLnkGeneral, c, s) {
        banner_ = CheckBox(2018, "Suppress linker &banner");
        warnings_ = CheckBox(2017, "Suppress &warning messages");
        errors_ = new PageTristate(2019, "Treat warnings as &errors");
        // The state that follows a click depends on the suppress box too. The lambda reads
        // warnings_ when it runs, so the rule sees that box as it stands then.
        errors_->next = [this](Qt::CheckState s) {
            return CheckOf(LnkClickWarningsAsErrors(StateOf(s), warnings_->isChecked()));
        };
        modules_ = Named(1314, new QLineEdit);
        RefuseInEdit(modules_, LnkModulesRule());
        auto* browse = Named(1363, new QPushButton("..."));
        browse->setAccessibleName("Browse for object or library files");
        browse->setToolTip("Browse for object or library files");
        auto* row = new QHBoxLayout;
        row->addWidget(modules_, 1);
        row->addWidget(browse);
        for (QWidget* w : {static_cast<QWidget*>(banner_), static_cast<QWidget*>(warnings_), static_cast<QWidget*>(errors_)})
            Body()->addWidget(w);
        Body()->addWidget(LabelFor("Object/Library modules:", modules_));
        Body()->addLayout(row);
        Body()->addStretch();
        // Suppressing warnings can change the state of the errors box. Load uses setChecked, which
        // does not emit clicked, so a stored combination is shown as it is without passing through
        // this rule.
        connect(warnings_, &QCheckBox::clicked, this, [this](bool on) {
            errors_->setCheckState(CheckOf(LnkSuppressChanged(StateOf(errors_->checkState()), on)));
        });
        // The textEdited signal comes from typing and not from setText, so filling the field in
        // Load does not mark the page as modified.
        connect(modules_, &QLineEdit::textEdited, this, [this] { pages_.general.modified = true; });
        connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
    }
    // Save has to be called here and not in the base destructor, where the override could no
    // longer be reached. The widgets still exist at this point, because Qt deletes child widgets
    // later, in the QWidget destructor.
    ~GeneralPage() override { Save(); }

protected:
    void Load() override {
        const LnkGeneralPage& g = pages_.general;
        banner_->setChecked(g.quiet);
        warnings_->setChecked(g.suppressWarnings);
        errors_->setCheckState(CheckOf(g.warningsAsErrors));
        modules_->setText(Q(g.libraries));
    }
    // Boxes and choices only: nothing the page could refuse.
    bool Check() override { return true; }
    void Save() override {
        if (!loaded_) return;
        LnkGeneralPage& g = pages_.general;
        g.quiet = banner_->isChecked();
        g.suppressWarnings = warnings_->isChecked();
        g.warningsAsErrors = StateOf(errors_->checkState());
        g.libraries = modules_->text().toStdString();
    }

private:
    // Saves first, for two reasons: the chosen files are added to g.libraries, which must already
    // hold what was typed, and the Load at the end refills the boxes from the state, which would
    // undo clicks not yet saved.
    void Browse() {
        Save();
        LnkGeneralPage& g = pages_.general;
        // The first browse starts from the project folder. Later ones start from the folder of the
        // first file chosen last time.
        if (g.browseFolder.empty()) g.browseFolder = LnkBrowseFolderOf(context_.projectFolder);
        if (!context_.browseFiles) return;
        const auto chosen = context_.browseFiles(g.browseFolder);
        // No answer and an empty list both end here, with the module list and the remembered
        // folder unchanged.
        if (!chosen || chosen->empty()) return;
        g.browseFolder = LnkBrowseFolderOf(ppath::Folder(chosen->front()));
        // The returned texts are joined with line breaks into a single message, so "a" and "b" are
        // said as two lines of one box. The list is reloaded afterwards in any case.
        const std::vector<std::string> refused = LnkAddBrowsedFiles(g.libraries, context_.projectFolder, *chosen);
        if (!refused.empty() && context_.ui) {
            std::string said;
            for (const std::string& r : refused) said += (said.empty() ? "" : "\n") + r;
            context_.ui->MessageBox(said, MsgIcon::Warning, MsgButtons::Ok);
            modules_->setAccessibleDescription(Q(said));
        }
        g.modified = true;
        Load();
    }

    QCheckBox *banner_, *warnings_;
    PageTristate* errors_;
    QLineEdit* modules_;
};

// ---- Output ----

class OutputPage : public LinkerPageWidget {
public:
    OutputPage(LinkerPages& p, const SettingsPageContext& c, CategorySwitch s) : LinkerPageWidget(p, kLnkOutput, c, s) {
        auto* debug = new QGroupBox("Debug Information");
        auto* debugRows = new QVBoxLayout(debug);
        map_ = CheckBox(2014, "Generate a link &map file");
        info_ = CheckBox(2062, "Generate &debug information");
        debugRows->addWidget(map_);
        debugRows->addWidget(info_);
        auto* format = new QGroupBox("Output Format");
        auto* formatRows = new QVBoxLayout(format);
        coff_ = Named(1134, new QRadioButton("&COFF File"));
        hex_ = Named(1133, new QRadioButton("Intel &Hex "));
        both_ = Named(1135, new QRadioButton("&Both"));
        for (QRadioButton* r : {coff_, hex_, both_}) {
            // Trimming matters for the hex choice: "Intel &Hex " ends in a space and becomes
            // "Intel Hex".
            r->setAccessibleName(r->text().remove('&').trimmed());
            formatRows->addWidget(r);
            connect(r, &QRadioButton::clicked, this, [this] { pages_.output.modified = true; });
        }
        Body()->addWidget(debug);
        Body()->addWidget(format);
        Body()->addStretch();
    }
    ~OutputPage() override { Save(); }

protected:
    void Load() override {
        const LnkOutputPage& o = pages_.output;
        map_->setChecked(o.mapFile);
        info_->setChecked(o.debugInfo);
        // COFF is the fallback in both directions: a format other than Both or HexOnly checks
        // coff_, and Save stores CoffOnly when neither both_ nor hex_ is checked.
        const LnkOutputFormat f = o.format;
        (f == LnkOutputFormat::Both ? both_ : f == LnkOutputFormat::HexOnly ? hex_ : coff_)->setChecked(true);
    }
    // Boxes and choices only: nothing the page could refuse.
    bool Check() override { return true; }
    void Save() override {
        if (!loaded_) return;
        LnkOutputPage& o = pages_.output;
        o.mapFile = map_->isChecked();
        o.debugInfo = info_->isChecked();
        o.format = both_->isChecked() ? LnkOutputFormat::Both : hex_->isChecked() ? LnkOutputFormat::HexOnly
                                                                                 : LnkOutputFormat::CoffOnly;
    }

private:
    QCheckBox *map_, *info_;
    QRadioButton *coff_, *hex_, *both_;
};

// ---- Memory Map ----

class MemoryPage : public LinkerPageWidget {
public:
    // Builds rows for the greatest number of spaces at once; Show then hides those the project
    // does not use. The numbers are edited as texts in texts_, and they are always written in the
    // radix and bounds mode held in pages_.memory, so a change of either has to convert the texts
    // together with the choice.
    MemoryPage(LinkerPages& p, const SettingsPageContext& c, CategorySwitch s) : LinkerPageWidget(p, kLnkMemoryMap, c, s) {
        // Numbers that cannot be stored keep the page (its texts would be lost).
        checkBeforeSwitch_ = true;
        // Separate group boxes give the two pairs of radios different parents, so that choosing a
        // radix does not uncheck the bounds choice.
        auto* radix = new QGroupBox("Radix");
        auto* radixRow = new QHBoxLayout(radix);
        hex_ = Named(1042, new QRadioButton("&Hexadecimal"));
        decimal_ = Named(1043, new QRadioButton("&Decimal"));
        radixRow->addWidget(hex_);
        radixRow->addWidget(decimal_);
        auto* bounds = new QGroupBox("Bounds");
        auto* boundsRow = new QHBoxLayout(bounds);
        range_ = Named(1045, new QRadioButton("&Range"));
        length_ = Named(1046, new QRadioButton("&Length"));
        boundsRow->addWidget(range_);
        boundsRow->addWidget(length_);
        auto* choices = new QHBoxLayout;
        choices->addWidget(radix);
        choices->addWidget(bounds);
        Body()->addLayout(choices);
        auto* grid = new QGridLayout;
        grid->addWidget(new QLabel("Start:"), 0, 1);
        secondCaption_ = Named(1047, new QLabel(kLnkEndCaption));
        grid->addWidget(secondCaption_, 0, 2);
        for (int i = 0; i < kLnkMaxSpaces; ++i) {
            // Each entry holds the ids in the order start, second field, name.
            const auto& ids = kLnkMemoryIds[static_cast<size_t>(i)];
            names_[i] = Named(ids[2], new QLabel);
            start_[i] = Named(ids[0], new QLineEdit);
            second_[i] = Named(ids[1], new QLineEdit);
            // Row 0 of the grid holds the captions, so space i sits in row i + 1.
            grid->addWidget(names_[i], i + 1, 0);
            grid->addWidget(start_[i], i + 1, 1);
            grid->addWidget(second_[i], i + 1, 2);
            names_[i]->setBuddy(start_[i]);
            for (QLineEdit* e : {start_[i], second_[i]})
                connect(e, &QLineEdit::textEdited, this, [this] { pages_.memory.modified = true; });
        }
        secondCaption_->setBuddy(second_[0]);
        Body()->addLayout(grid);
        auto* defaults = Named(2044, new QPushButton("De&faults"));
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(defaults);
        Body()->addLayout(row);
        Body()->addStretch();
        // These handlers run for the user's clicks only; the setChecked calls in Show do not emit
        // clicked.
        connect(hex_, &QRadioButton::clicked, this, [this] { SwitchRadix(0); });
        connect(decimal_, &QRadioButton::clicked, this, [this] { SwitchRadix(1); });
        connect(range_, &QRadioButton::clicked, this, [this] { SwitchBounds(0); });
        connect(length_, &QRadioButton::clicked, this, [this] { SwitchBounds(1); });
        connect(defaults, &QPushButton::clicked, this, [this] { Defaults(); });
    }
    ~MemoryPage() override { Save(); }

protected:
    void Load() override {
        texts_ = LnkLoadMemoryTexts(pages_.memory);
        // The texts the page puts in count as changes: a shown map is stored on OK.
        pages_.memory.modified = true;
        // Show also sets the radios, so it runs after texts_ has been made for the same radix and
        // mode.
        Show();
    }
    void Save() override {
        if (!loaded_) return;
        Read();
        LnkStoreMemoryTexts(texts_, pages_.memory);
    }
    // Reads the widgets first, so the check sees what is on the screen and not the texts of the
    // last Load. On failure texts_ is shown again before Fail, so that the fields and the checked
    // texts agree while the user mends them.
    bool Check() override {
        Read();
        const LnkCheck check = LnkCheckMemory(texts_, LnkSpaceCount(pages_.memory), Choice());
        if (check.Ok()) return true;
        Show();
        Fail(check);
        return false;
    }

private:
    LnkBounds Choice() const { return {pages_.memory.radix, pages_.memory.boundsMode}; }
    // Hidden rows are read too. They still hold what Show put in them, so their texts come back
    // unchanged.
    void Read() {
        for (int i = 0; i < kLnkMaxSpaces; ++i) {
            texts_.start[static_cast<size_t>(i)] = start_[i]->text().toStdString();
            texts_.second[static_cast<size_t>(i)] = second_[i]->text().toStdString();
        }
    }
    void Show() {
        const std::size_t spaces = LnkSpaceCount(pages_.memory);
        const QString caption = pages_.memory.boundsMode ? kLnkLengthCaption : kLnkEndCaption;
        secondCaption_->setText(caption);
        for (int i = 0; i < kLnkMaxSpaces; ++i) {
            // Row 0 stays visible even when the project has no spaces, then without a name. With
            // two spaces, rows 0 and 1 are shown and the rest are hidden.
            const bool shown = static_cast<std::size_t>(i) < spaces || i == 0;
            // The bound keeps the index inside the captions in use; a row past it gets an empty
            // name.
            const QString name = static_cast<std::size_t>(i) < spaces ? Q(pages_.memory.captions[static_cast<size_t>(i)]) : "";
            names_[i]->setText(name);
            names_[i]->setVisible(shown);
            start_[i]->setVisible(shown);
            second_[i]->setVisible(shown);
            start_[i]->setText(Q(texts_.start[static_cast<size_t>(i)]));
            second_[i]->setText(Q(texts_.second[static_cast<size_t>(i)]));
            start_[i]->setAccessibleName(name + " start");
            second_[i]->setAccessibleName(name + " " + QString(caption).remove('&').remove(':').toLower());
            // The rules are set on each Show because they carry the field's accessible name, which
            // follows the space's name and, for the second field, the bounds mode.
            RefuseInEdit(start_[i], LnkMemoryRule(start_[i]->accessibleName().toStdString()));
            RefuseInEdit(second_[i], LnkMemoryRule(second_[i]->accessibleName().toStdString()));
        }
        (pages_.memory.radix ? decimal_ : hex_)->setChecked(true);
        (pages_.memory.boundsMode ? length_ : range_)->setChecked(true);
    }
    // A click on the radio that is already checked changes nothing and returns at once. Otherwise
    // the typed texts are read before the conversion, and Show sets the radios from the stored
    // radix, so after a failed switch they agree with the texts again. Fail comes after Show so
    // that its focus lands on the refilled fields.
    void SwitchRadix(int radix) {
        if (switching_ || radix == pages_.memory.radix) return;
        switching_ = true;
        Read();
        const LnkCheck check = LnkSwitchMemoryRadix(texts_, pages_.memory, radix);
        Show();
        if (!check.Ok()) Fail(check);
        switching_ = false;
    }
    // Works like SwitchRadix, but gives no message.
    void SwitchBounds(int mode) {
        if (switching_ || mode == pages_.memory.boundsMode) return;
        switching_ = true;
        Read();
        LnkSwitchMemoryBounds(texts_, pages_.memory, mode);
        Show();
        switching_ = false;
    }
    void Defaults() {
        std::vector<LnkMemoryPage::Row> rows;
        // A project without a defaults source, or a source that returns false, leaves the page as
        // it is.
        if (!pages_.memory.defaults || !pages_.memory.defaults(rows)) return;
        // Names stay the project's; the database gives the numbers.
        for (std::size_t i = 0; i < rows.size() && i < pages_.memory.rows.size(); ++i) {
            // Rows are paired by index up to the shorter list: with three default rows and two in
            // the project, the two are overwritten and the third is dropped.
            pages_.memory.rows[i].start = rows[i].start;
            pages_.memory.rows[i].length = rows[i].length;
        }
        // Makes the texts anew from the rows, so numbers typed before the button was pressed are
        // replaced.
        Load();
    }

    QRadioButton *hex_, *decimal_, *range_, *length_;
    QLabel* secondCaption_;
    std::array<QLabel*, kLnkMaxSpaces> names_{};
    std::array<QLineEdit*, kLnkMaxSpaces> start_{}, second_{};
    LnkMemoryTexts texts_;
    bool switching_ = false;
};

// ---- Ordering ----

class OrderingPage : public LinkerPageWidget {
public:
    OrderingPage(LinkerPages& p, const SettingsPageContext& c, CategorySwitch s) : LinkerPageWidget(p, kLnkOrdering, c, s) {
        Body()->addWidget(new QLabel("&Order Sections As Follows:"));
        auto* grid = new QGridLayout;
        for (int i = 0; i < kLnkMaxSpaces; ++i) {
            labels_[i] = Named(kLnkOrderLabelIds[static_cast<size_t>(i)], new QLabel);
            edits_[i] = Named(kLnkOrderEditIds[static_cast<size_t>(i)], new QLineEdit);
            // Stands in until Load sets the rule again with the name of the space.
            RefuseInEdit(edits_[i], LnkOrderRule(""));
            labels_[i]->setBuddy(edits_[i]);
            grid->addWidget(labels_[i], i, 0);
            grid->addWidget(edits_[i], i, 1);
            connect(edits_[i], &QLineEdit::textEdited, this, [this] { pages_.ordering.modified = true; });
        }
        // The heading was added before the edits existed, so its buddy is set here. It is found as
        // the first item of the body, and the cast holds only while nothing else is put in front
        // of it.
        static_cast<QLabel*>(Body()->itemAt(0)->widget())->setBuddy(edits_[0]);
        Body()->addLayout(grid);
        Body()->addStretch();
    }
    ~OrderingPage() override { Save(); }

protected:
    void Load() override {
        // The number of spaces comes from the memory page; the ordering page itself holds only
        // captions and texts.
        const std::size_t spaces = LnkSpaceCount(pages_.memory);
        for (int i = 0; i < kLnkMaxSpaces; ++i) {
            const auto n = static_cast<size_t>(i);
            const QString name = n < spaces ? Q(pages_.ordering.captions[n]) : "";
            labels_[i]->setText(name);
            labels_[i]->setVisible(n < spaces || i == 0);
            edits_[i]->setVisible(n < spaces || i == 0);
            // Hidden rows get their texts as well, because Save writes back all rows and would
            // otherwise empty the orders of spaces not shown.
            edits_[i]->setText(Q(pages_.ordering.orders[n]));
            edits_[i]->setAccessibleName("Order of " + QString(name).remove(':'));
            RefuseInEdit(edits_[i], LnkOrderRule(QString(name).remove(':').toStdString()));
            // Texts the page puts in count as changes.
            if (!pages_.ordering.orders[n].empty()) pages_.ordering.modified = true;
        }
    }
    void Save() override {
        if (!loaded_) return;
        for (int i = 0; i < kLnkMaxSpaces; ++i) pages_.ordering.orders[static_cast<size_t>(i)] = edits_[i]->text().toStdString();
    }
    bool Check() override {
        const LnkCheck check = LnkCheckOrder(edits_[0]->text().toStdString());
        if (check.Ok()) return true;
        Fail(check);
        return false;
    }

private:
    std::array<QLabel*, kLnkMaxSpaces> labels_{};
    std::array<QLineEdit*, kLnkMaxSpaces> edits_{};
};

// ---- the nine list pages ----

constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Shows one category's rows in columns. The rows and the selected index live in rows_, and the
// tree is only a picture of them: the buttons change rows_, Edit marks the page as modified and
// Fill draws the tree again. The user's selection travels the other way, through
// currentItemChanged. What differs between the categories, such as headings, ids, titles and
// rules, comes from info_.
class ListPage : public LinkerPageWidget {
public:
    // The table lookup is dereferenced without a test, so a category passed here must have an
    // entry.
    ListPage(LinkerPages& p, int category, const SettingsPageContext& c, CategorySwitch s)
        : LinkerPageWidget(p, category, c, s), info_(*LnkListPageOf(category)) {
        if (category == kLnkOverlayAreas) AddOverlayControls();
        list_ = Named(info_.listId, new QTreeWidget);
        list_->setColumnCount(static_cast<int>(info_.Columns()));
        list_->setHeaderHidden(true);
        list_->setRootIsDecorated(false);
        list_->setSelectionMode(QAbstractItemView::SingleSelection);
        list_->setAllColumnsShowFocus(true);
        // Columns at the tab stops, measured in the list's font.
        const QFontMetrics metrics(list_->font());
        // The 52 letters divided by 26 give twice the average width, and adding one before halving
        // rounds it. A width of 390 gives 15, then 16 / 2 = 8.
        const int average = (metrics.horizontalAdvance(kAlphabet) / 26 + 1) / 2;
        auto* headings = new QHBoxLayout;
        headings->setSpacing(0);
        int left = 0;
        QStringList names;
        for (std::size_t i = 0; i < info_.Columns(); ++i) {
            const LnkHeading& h = info_.headings[i];
            auto* label = new QLabel(QString::fromUtf8(h.text));
            if (h.id) label->setObjectName(Id(h.id));
            headingLabels_.push_back(label);
            names << label->text().remove('&').remove(':');
            if (i + 1 < info_.Columns()) {
                // At the tab stop, unless the heading needs more room.
                const int stop = (info_.tabStops[i] * average + 2) / 4;
                // Tab stops count quarters of the average letter width. At an average of 7, a stop
                // of 50 lies at 352 / 4 = 88 and a stop of 100 at 702 / 4 = 175, so the second
                // column is 175 - 88 = 87 wide. A longer heading widens its column, and left
                // carries the gain on to the next one.
                const int width = std::max(stop - left, metrics.horizontalAdvance(label->text()) + average * 2);
                list_->setColumnWidth(static_cast<int>(i), width);
                label->setFixedWidth(width);
                left += width;
            }
            // The last heading has no fixed width and takes the space that remains.
            headings->addWidget(label, i + 1 == info_.Columns() ? 1 : 0);
        }
        headingLabels_.front()->setBuddy(list_);
        list_->setAccessibleName(names.join(", "));
        Body()->addLayout(headings);
        auto* row = new QHBoxLayout;
        row->addWidget(list_, 1);
        auto* buttons = new QVBoxLayout;
        // The order must match the enum in OnButton and the ids in info_.buttons, since the
        // handlers pass only the index.
        const char* texts[] = {"Ne&w", "&Change", "&Delete", "&Insert"};
        for (int i = 0; i < 4; ++i) {
            auto* b = Named(info_.buttons[static_cast<size_t>(i)], new QPushButton(texts[i]));
            buttons->addWidget(b);
            connect(b, &QPushButton::clicked, this, [this, i] { OnButton(i); });
        }
        auto* moves = new QHBoxLayout;
        up_ = Named(kLnkIdMoveUp, new QToolButton);
        up_->setArrowType(Qt::UpArrow);
        up_->setAccessibleName("Move Up");
        up_->setToolTip("Move Up");
        up_->setShortcut(QKeySequence("Alt+U"));
        down_ = Named(kLnkIdMoveDown, new QToolButton);
        down_->setArrowType(Qt::DownArrow);
        down_->setAccessibleName("Down");
        down_->setToolTip("Down");
        moves->addWidget(up_);
        moves->addWidget(down_);
        buttons->addLayout(moves);
        buttons->addStretch();
        row->addLayout(buttons);
        Body()->addLayout(row, 1);
        connect(up_, &QToolButton::clicked, this, [this] { Edit(rows_.MoveUp()); });
        connect(down_, &QToolButton::clicked, this, [this] { Edit(rows_.MoveDown()); });
        // A double click acts as the Change button, which has index 1.
        connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OnButton(1); });
        connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
            // Clearing and refilling the tree changes its current item too. Without the filling_
            // test, clear would set the selection to -1 before Fill could restore it.
            if (!filling_) rows_.selected = item ? list_->indexOfTopLevelItem(item) : -1;
        });
    }
    ~ListPage() override { Save(); }

protected:
    void Load() override {
        if (category_ == kLnkOverlayAreas) LoadOverlayControls();
        SetEndHeading();
        rows_.rows = LnkRowsOf(pages_, category_, LnkChoice(pages_));
        rows_.selected = rows_.rows.empty() ? -1 : 0;
        Fill();
    }
    void Save() override {
        if (!loaded_) return;
        if (category_ == kLnkOverlayAreas) {
            // The overlay settings are written on each save, whether or not the rows were changed.
            pages_.bankAreas.bankVectors = overlay_->isChecked();
            pages_.bankAreas.bankVector = LnkReadBankVector(vector_->text().toStdString());
        }
        // Rows are stored only after a change, so looking at a page does not rewrite its
        // directives. The choice goes along because the rows are texts written in that radix and
        // bounds mode.
        if (LnkModifiedFlag(pages_, category_)) LnkStoreRows(pages_, category_, rows_.rows, LnkChoice(pages_));
    }
    // Only the overlay page with support present and its box checked has something to test. A
    // hidden bank vector cannot keep the user on the page.
    bool Check() override {
        if (category_ != kLnkOverlayAreas || !pages_.bankAreas.overlaySupport || !overlay_->isChecked()) return true;
        uint32_t value = 0;
        if (LnkCheckBankVector(vector_->text().toStdString(), value)) {
            pages_.bankAreas.bankVector = value;
            return true;
        }
        // The number is the id given to vector_, so the bank vector field is the one named in the
        // failure.
        Fail({kLnkMsgBankVector, 1003});
        return false;
    }

private:
    void AddOverlayControls() {
        overlay_ = CheckBox(1244, "Enable Overlay Support");
        vectorLabel_ = Named(1378, new QLabel("Bank Vector:"));
        vector_ = Named(1003, new QLineEdit);
        vectorLabel_->setBuddy(vector_);
        vector_->setAccessibleName("Bank Vector");
        vector_->setMaximumWidth(QFontMetrics(vector_->font()).horizontalAdvance("0000000") + 12);
        auto* row = new QHBoxLayout;
        row->addWidget(overlay_);
        row->addStretch();
        row->addWidget(vectorLabel_);
        row->addWidget(vector_);
        Body()->addLayout(row);
        connect(overlay_, &QCheckBox::clicked, this, [this](bool on) {
            LnkModifiedFlag(pages_, category_) = true;
            vectorLabel_->setVisible(on);
            vector_->setVisible(on);
        });
        // The value is stored when editing ends and not with each key. A field left blank then
        // shows "0".
        connect(vector_, &QLineEdit::editingFinished, this, [this] {
            pages_.bankAreas.bankVector = LnkReadBankVector(vector_->text().toStdString());
            if (vector_->text().trimmed().isEmpty()) vector_->setText("0");
        });
    }
    void LoadOverlayControls() {
        const LnkBankAreasPage& b = pages_.bankAreas;
        overlay_->setVisible(b.overlaySupport != 0);
        overlay_->setChecked(b.bankVectors != 0);
        // The vector needs both flags. With support present but vectors off, the box is shown
        // unchecked and the vector fields stay hidden until it is clicked.
        const bool vector = b.overlaySupport && b.bankVectors;
        vectorLabel_->setVisible(vector);
        vector_->setVisible(vector);
        // Shown in hexadecimal without a prefix: 255 appears as "ff".
        vector_->setText(QString::number(b.bankVector, 16));
    }
    void SetEndHeading() {
        // Only two categories have a heading that follows the bounds mode; for the others end is 0
        // and no label is touched. The label is found by the object name given in the constructor.
        const int end = category_ == kLnkRanges ? 1064 : category_ == kLnkOverlayAreas ? 1079 : 0;
        for (QLabel* label : headingLabels_)
            if (end && label->objectName() == Id(end))
                label->setText(pages_.memory.boundsMode ? "Length" : "End Address");
    }
    // Rebuilds the tree from rows_ and then restores the selection from rows_.selected; -1 leaves
    // no current item.
    void Fill() {
        filling_ = true;
        list_->clear();
        for (const std::string& row : rows_.rows) {
            // Giving the list as parent appends the item and makes the list its owner.
            auto* item = new QTreeWidgetItem(list_);
            const auto columns = LnkSplitRow(row, info_.Columns());
            for (std::size_t i = 0; i < columns.size(); ++i) item->setText(static_cast<int>(i), Q(columns[i]));
        }
        if (rows_.selected >= 0) list_->setCurrentItem(list_->topLevelItem(rows_.selected));
        filling_ = false;
    }
    // The flag is raised only for a real change, since Save uses it to decide whether the rows are
    // stored.
    void Edit(bool changed) {
        if (!changed) return;
        LnkModifiedFlag(pages_, category_) = true;
        Fill();
    }
    // Delete acts at once, while the other three run the edit dialog first. The steps after the
    // dialog depend on their order: the existing rows take on the dialog's choice before the new
    // row, already written in that choice, goes in.
    void OnButton(int which) {
        enum { New, Change, Delete, Insert };
        if (which == Delete) return Edit(rows_.Delete());
        // A double click can come here without a selection as well. New and Insert go on without
        // one.
        if (which == Change && rows_.selected < 0) return;
        const LnkBounds choice = LnkChoice(pages_);
        // Only Change starts from the selected row; New and Insert open with empty fields.
        LnkDialogState state = which == Change ? LnkDialogOfRow(info_.dialog, rows_.Selected(), choice) : LnkDialogState{};
        state.bounds = choice;
        // There are three titles for four buttons because Delete has no dialog, so Insert, button
        // 3, uses title 2.
        state.title = info_.titles[static_cast<size_t>(which == New ? 0 : which == Change ? 1 : 2)];
        LinkerEditDialog dialog(info_.dialog, state, context_, this);
        if (RunModal(context_.runDialog, dialog) != QDialog::Accepted || dialog.End() != LnkDialogEnd::Ok) return;
        // Refers into the dialog, which lives on the stack until this method returns.
        const LnkDialogState& result = dialog.State();
        if (LnkIsBoundsDialog(info_.dialog) &&
            (result.bounds.radix != choice.radix || result.bounds.boundsMode != choice.boundsMode)) {
            // The dialog's choice becomes the pages' and every row is shown in it.
            LnkReformatRows(rows_.rows, category_, choice, result.bounds);
            // Must come before SetEndHeading, which reads the bounds mode from the shared pages.
            // The flag is raised here because the rows were rewritten, even if the new row is then
            // turned down.
            LnkSetChoice(pages_, result.bounds);
            LnkModifiedFlag(pages_, category_) = true;
            SetEndHeading();
            Fill();
        }
        const std::string row = LnkRowOfDialog(info_.dialog, result);
        const std::string key = LnkRowKey(info_, row);
        bool changed = false;
        if (which == New) changed = rows_.New(row, key, info_.newRule);
        if (which == Change) changed = rows_.Change(row, key, info_.changeRule);
        if (which == Insert) changed = rows_.Insert(row, key, info_.insertRule);
        // When rows_ reports no change, the list stays as it is.
        Edit(changed);
    }

    const LnkListPageInfo& info_;
    LnkRows rows_;
    QTreeWidget* list_;
    std::vector<QLabel*> headingLabels_;
    QToolButton *up_, *down_;
    // These three stay null except on the overlay page; Load, Save and Check test the category
    // before they use them.
    QCheckBox* overlay_ = nullptr;
    QLabel* vectorLabel_ = nullptr;
    QLineEdit* vector_ = nullptr;
    bool filling_ = false;
};

}  // namespace

// The pages are kept by reference and must outlive the widget, because the destructors of the page
// classes still write to them.
LinkerPageWidget::LinkerPageWidget(LinkerPages& pages, int category, const SettingsPageContext& context,
                                   CategorySwitch onSwitch)
    : CategoryPage({kLnkCategoryNames.begin(), kLnkCategoryNames.end()}, kLnkIdCategory, category, "Linker", context,
                   std::move(onSwitch)),
      pages_(pages) {}

// The page is created without a parent, so the caller has to take ownership of it.
LinkerPageWidget* MakeLinkerPage(LinkerPages& pages, int category, const SettingsPageContext& context,
                                 CategorySwitch onSwitch) {
    switch (category) {
    case kLnkGeneral: return new GeneralPage(pages, context, std::move(onSwitch));
    case kLnkOutput: return new OutputPage(pages, context, std::move(onSwitch));
    case kLnkMemoryMap: return new MemoryPage(pages, context, std::move(onSwitch));
    case kLnkOrdering: return new OrderingPage(pages, context, std::move(onSwitch));
    // Any other number is handed to the list page, which needs a table entry for it.
    default: return new ListPage(pages, category, context, std::move(onSwitch));
    }
}

}  // namespace nwb::qt
