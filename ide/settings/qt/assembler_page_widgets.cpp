/*
 * Builds the assembler settings pages, each a set of Qt controls over one part of a shared
 * AssemblerPages record. MakeAssemblerPage picks the page for a category and hands the switch
 * callback on to the common base. Load copies the record into the controls and Save copies it
 * back; each page also saves when it is destroyed, so the record must outlive its pages. Check
 * boxes that depend on another box follow shared three-state rules, while text edits pass their
 * changes through a refusal rule.
 */
#include "ide/settings/qt/assembler_page_widgets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ide/settings/assembler_page_rules.h"
#include "ide/settings/qt/single_line.h"

namespace nwb::qt {

namespace {

constexpr int kAsmIdCategory = 1247;

class AsmPage : public CategoryPage {
public:
    AsmPage(AssemblerPages& pages, int category, const SettingsPageContext& context, CategorySwitch onSwitch)
        : CategoryPage({kAsmCategoryNames.begin(), kAsmCategoryNames.end()}, kAsmIdCategory, category, kAsmPageCaption,
                       context, std::move(onSwitch)),
          pages_(pages) {}

protected:
    // Boxes and lists only: nothing the page could refuse.
    bool Check() final { return true; }
    AssemblerPages& pages_;
};

class MessagesPage : public AsmPage {
public:
    MessagesPage(AssemblerPages& p, const SettingsPageContext& c, CategorySwitch s) : AsmPage(p, kAsmMessages, c, s) {
        banner_ = CheckBox(2010, "Suppress assembler &banner");
        warnings_ = CheckBox(2009, "Suppress &warning messages");
        errors_ = new PageTristate(2011, "Treat warnings as &errors");
        // The second argument tells whether the governing box permits this one. Suppressing
        // warnings is the negative sense, hence the '!'; the listing page passes its box as it is.
        // The box is read at the moment of the click, so the answer fits its current state.
        errors_->next = [this](Qt::CheckState s) { return CheckOf(ThreeStateClick(StateOf(s), !warnings_->isChecked())); };
        // Qt emits clicked for the user's clicks but not for setChecked, so Load can fill the
        // boxes in any order without this rule altering a stored state.
        connect(warnings_, &QCheckBox::clicked, this, [this](bool on) {
            errors_->setCheckState(CheckOf(ThreeStateFollow(StateOf(errors_->checkState()), !on)));
        });
        // The casts give the braced list a single element type, and its order is the order of the
        // boxes on the page.
        for (QWidget* w : {static_cast<QWidget*>(banner_), static_cast<QWidget*>(warnings_), static_cast<QWidget*>(errors_)})
            Body()->addWidget(w);
        Body()->addStretch();
    }
    // The call sits in each page's own destructor because in a base destructor it would no longer
    // reach this class's Save.
    ~MessagesPage() override { Save(); }

protected:
    void Load() override {
        const AsmMessagesPage& m = pages_.messages;
        banner_->setChecked(m.suppressBanner);
        warnings_->setChecked(m.suppressWarnings);
        // This setting has three states, so it goes through CheckOf here and StateOf in Save;
        // isChecked would report a partly checked box as plainly checked.
        errors_->setCheckState(CheckOf(m.warningsAsErrors));
    }
    void Save() override {
        // Without this guard, destroying a page that was never filled would overwrite the record
        // with the controls' initial states.
        if (!loaded_) return;
        AsmMessagesPage& m = pages_.messages;
        m.suppressBanner = banner_->isChecked();
        m.suppressWarnings = warnings_->isChecked();
        m.warningsAsErrors = StateOf(errors_->checkState());
    }

private:
    QCheckBox *banner_, *warnings_;
    PageTristate* errors_;
};

class ListingPage : public AsmPage {
public:
    ListingPage(AssemblerPages& p, const SettingsPageContext& c, CategorySwitch s) : AsmPage(p, kAsmListing, c, s) {
        listing_ = CheckBox(2008, "Generate a listing &file");
        symbols_ = new PageTristate(2006, "Generate a list of &symbols");
        cross_ = new PageTristate(1072, "Generate a symbol table &cross reference");
        for (PageTristate* box : {symbols_, cross_})
            box->next = [this](Qt::CheckState s) { return CheckOf(ThreeStateClick(StateOf(s), listing_->isChecked())); };
        // The value passed in is the listing box's new state. Each dependent box is worked out
        // from its own current state, so the two can still differ from each other.
        connect(listing_, &QCheckBox::clicked, this, [this](bool on) {
            for (PageTristate* box : {symbols_, cross_})
                box->setCheckState(CheckOf(ThreeStateFollow(StateOf(box->checkState()), on)));
        });
        for (QWidget* w : {static_cast<QWidget*>(listing_), static_cast<QWidget*>(symbols_), static_cast<QWidget*>(cross_)})
            Body()->addWidget(w);
        Body()->addStretch();
    }
    ~ListingPage() override { Save(); }

protected:
    void Load() override {
        const AsmListPage& l = pages_.listing;
        listing_->setChecked(l.listingFile);
        symbols_->setCheckState(CheckOf(l.listSymbols));
        cross_->setCheckState(CheckOf(l.crossReference));
    }
    void Save() override {
        if (!loaded_) return;
        AsmListPage& l = pages_.listing;
        l.listingFile = listing_->isChecked();
        l.listSymbols = StateOf(symbols_->checkState());
        l.crossReference = StateOf(cross_->checkState());
    }

private:
    QCheckBox* listing_;
    PageTristate *symbols_, *cross_;
};

class ObjectPage : public AsmPage {
public:
    ObjectPage(AssemblerPages& p, const SettingsPageContext& c, CategorySwitch s) : AsmPage(p, kAsmObject, c, s) {
        debug_ = CheckBox(2011, "Generate &debug information");
        jumps_ = CheckBox(2013, "&Transform relative jumps if necessary");
        Body()->addWidget(debug_);
        Body()->addWidget(jumps_);
        Body()->addStretch();
    }
    ~ObjectPage() override { Save(); }

protected:
    void Load() override {
        debug_->setChecked(pages_.object.debugInfo);
        jumps_->setChecked(pages_.object.transformJumps);
        // Disabling the box does not clear it, and Save still reads it, so the stored choice
        // survives while a family that cannot use it is selected.
        jumps_->setEnabled(AsmTransformJumpsEnabled(context_.familyType));
    }
    void Save() override {
        if (!loaded_) return;
        pages_.object.debugInfo = debug_->isChecked();
        pages_.object.transformJumps = jumps_->isChecked();
    }

private:
    QCheckBox *debug_, *jumps_;
};

class PreprocessorPage : public AsmPage {
public:
    PreprocessorPage(AssemblerPages& p, const SettingsPageContext& c, CategorySwitch s)
        : AsmPage(p, kAsmPreprocessor, c, s) {
        compatibility_ = CheckBox(1215, "Enable NRASM &Compatibility");
        symbols_ = Named(232, new QLineEdit);
        include_ = Named(233, new QLineEdit);
        RefuseInEdit(symbols_, [](const std::string& before, const std::string& after) {
            return RefuseAsmText(AsmText::Symbols, before, after);
        });
        // The refusal object is kept because the browse button changes this edit by another way
        // than typing and must report a refusal through it. The symbols edit has no such button,
        // so its object is not stored.
        includeRefusal_ = RefuseInEdit(include_, [](const std::string& before, const std::string& after) {
            return RefuseAsmText(AsmText::IncludePath, before, after);
        });
        auto* browse = Named(1242, new QPushButton("..."));
        // The caption "..." tells a screen reader nothing, so the button gets a spoken name and a
        // tooltip.
        browse->setAccessibleName(kAsmIncludeBrowseTitle);
        browse->setToolTip(kAsmIncludeBrowseTitle);
        Body()->addWidget(compatibility_);
        Body()->addWidget(LabelFor("Symbols to &Define:", symbols_));
        Body()->addWidget(symbols_);
        Body()->addWidget(LabelFor("Include &Path:", include_));
        auto* row = new QHBoxLayout;
        // The stretch factor of 1 gives the edit the spare width, and the button keeps its natural
        // size.
        row->addWidget(include_, 1);
        row->addWidget(browse);
        Body()->addLayout(row);
        Body()->addStretch();
        connect(browse, &QPushButton::clicked, this, [this] {
            if (!context_.browseFolder) return;
            const auto folder = context_.browseFolder(kAsmIncludeBrowseTitle, "");
            // An empty result means that no folder was chosen, and the edit stays untouched.
            if (!folder) return;
            const std::string before = include_->text().toStdString();
            // The append works on a copy, so the rule below can compare the old text with the new
            // one before the edit changes.
            std::string path = before;
            AsmAppendIncludeFolder(path, *folder);
            // The joined path must pass the same rule as typed text. On a refusal the message is
            // shown and the edit keeps its old text, so the folder is added whole or not at all.
            if (const auto refused = RefuseAsmText(AsmText::IncludePath, before, path)) {
                includeRefusal_->Say(QString::fromStdString(*refused));
                return;
            }
            include_->setText(QString::fromStdString(path));
        });
    }
    ~PreprocessorPage() override { Save(); }

protected:
    void Load() override {
        const AsmPrePage& p = pages_.preprocessor;
        compatibility_->setChecked(p.compatibility);
        symbols_->setText(QString::fromStdString(p.symbols));
        include_->setText(QString::fromStdString(p.includePath));
    }
    void Save() override {
        // Both texts are stored as they stand in the edits, with no trimming or further check at
        // this point.
        if (!loaded_) return;
        AsmPrePage& p = pages_.preprocessor;
        p.compatibility = compatibility_->isChecked();
        p.symbols = symbols_->text().toStdString();
        p.includePath = include_->text().toStdString();
    }

private:
    QCheckBox* compatibility_;
    QLineEdit *symbols_, *include_;
    CharacterRefusal* includeRefusal_;
};

}  // namespace

CategoryPage* MakeAssemblerPage(AssemblerPages& pages, int category, const SettingsPageContext& context,
                                CategorySwitch onSwitch) {
    switch (category) {
    case kAsmListing: return new ListingPage(pages, context, std::move(onSwitch));
    case kAsmObject: return new ObjectPage(pages, context, std::move(onSwitch));
    case kAsmPreprocessor: return new PreprocessorPage(pages, context, std::move(onSwitch));
    // The messages page also serves for a category number that no case names, so the result is
    // never null.
    default: return new MessagesPage(pages, context, std::move(onSwitch));
    }
}

}  // namespace nwb::qt
