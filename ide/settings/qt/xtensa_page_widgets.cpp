/*
 * Builds the Xtensa compiler and linker pages, each showing the controls of one category over a
 * page state it does not own. Clicks reach the state at once, while edit text goes through
 * StateEdit when editing finishes, before a folder is browsed, or when Save runs. A category
 * change selects the template in the state and asks for a rebuild, in which the sheet deletes the
 * widget and builds another over the same state. That state must outlive the page, whose
 * destructor still writes to it.
 */
#include "ide/settings/qt/xtensa_page_widgets.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <vector>

#include "ide/settings/qt/single_line.h"

namespace nwb::qt {

namespace {

constexpr const char* kBrowseIncludeName = "Browse for an include directory";
constexpr const char* kBrowseLibraryName = "Browse for a library directory";

// Keeps the order of the array: the page constructors pass this list together with an index that
// XtCategoryIndex finds in the same array.
template <std::size_t N>
std::vector<const char*> namesOf(const std::array<XtCategory, N>& categories) {
    std::vector<const char*> names;
    for (const XtCategory& c : categories) names.push_back(c.name);
    return names;
}

// A category change: the state stands on the chosen category's template,
// then the sheet builds its tabs again.
template <class State>
CategorySwitch switchOf(State& state, RebuildTabs rebuild) {
    return [&state, rebuild = std::move(rebuild)](const std::string& name) {
        // The template must change before the rebuild, because the new page's constructor reads
        // Template() to choose its controls.
        state.SelectCategory(name);
        if (rebuild) rebuild();
    };
}

// A line edit whose text goes to the state when it loses the focus, and
// when the page is left with a changed text.
struct StateEdit {
    QLineEdit* edit = nullptr;
    std::function<void(const std::string&)> store;
    // The text last exchanged with the state, in either direction; Store compares against it to
    // tell whether there is anything to write.
    QString loaded;
    void Load(const std::string& text) {
        loaded = QString::fromStdString(text);
        edit->setText(loaded);
    }
    void Store() {
        // An unchanged text is not written. With "A" loaded and "A;B" typed, the first call stores
        // "A;B" and remembers it, so the Save that follows when the page is deleted finds them
        // equal and returns.
        if (edit->text() == loaded) return;
        loaded = edit->text();
        store(loaded.toStdString());
    }
};

// The button shows only "...", so its purpose is given by the tool tip and, for a screen reader,
// by the accessible name.
QPushButton* browseButton(int id, const char* name) {
    auto* browse = Named(id, new QPushButton("..."));
    browse->setAccessibleName(name);
    browse->setToolTip(name);
    return browse;
}

// ---- compiler ----

class XtCompilerPage : public CategoryPage {
public:
    // The base is constructed before `state_`, so its arguments use the parameter `state`.
    XtCompilerPage(NrXTPropCompiler& state, const SettingsPageContext& context, RebuildTabs rebuild)
        : CategoryPage(namesOf(kXtCompilerCategories), kXtCompilerCategoryCombo,
                       XtCategoryIndex(kXtCompilerCategories, state.Template()), kXtCompilerCaption, context,
                       switchOf(state, std::move(rebuild))),
          state_(state) {
        // Only the controls of the current template are made. The edits of the other templates
        // keep a null `edit`, which Load and Save test for, and a template without a case leaves
        // the page without controls.
        switch (state_.Template()) {
            case kXtGeneralTemplate: BuildGeneral(); break;
            case kXtOptimizationsTemplate: BuildOptimizations(); break;
            case kXtPreprocessorTemplate: BuildPreprocessor(); break;
            case kXtWarningsTemplate:
                AddChecks({{kXtDisableWarningsCheck, "&Disable all  warning messages"},
                           {kXtStrictWarningsCheck, "Enable &strict warnings"},
                           {kXtAnsiWarningsCheck, "Enable warnings about non-&ANSI usage"},
                           {kXtWarningsAsErrorsCheck, "Treat warnings as errors"}});
                break;
            case kXtAssemblyTemplate: AddChecks({{kXtListingCheck, "Generate a listing &file"}}); break;
        }
        Body()->addStretch();
    }
    // Save is called here because a virtual call from the base destructor would no longer reach
    // this class. The edits are still alive at this point: Qt deletes child widgets later, in the
    // base destructors.
    ~XtCompilerPage() override { Save(); }

protected:
    void Load() override {
        // setChecked does not emit `clicked`, the signal the handlers listen to, so loading a box
        // does not invert its option in the state.
        for (const auto& [id, box] : checks_) box->setChecked(state_.IsChecked(id));
        for (const auto& [id, radio] : radios_) radio->setChecked(state_.IsChecked(id));
        const XtensaCompilerOptions& o = state_.Options();
        if (extra_.edit) extra_.Load(o.extraSwitches);
        if (includes_.edit) includes_.Load(o.includeDirs);
        if (defines_.edit) defines_.Load(o.defines);
    }
    void Save() override {
        // Nothing is written before the page was loaded. Boxes and radios need no saving here, as
        // each click has already told the state.
        if (!loaded_) return;
        for (StateEdit* e : {&extra_, &includes_, &defines_})
            if (e->edit) e->Store();
    }
    // Holds nothing back: the edits of this page refuse an unacceptable change at the moment it is
    // made.
    bool Check() override { return true; }

private:
    struct CheckText {
        int id;
        const char* text;
    };
    void AddChecks(std::initializer_list<CheckText> list) {
        // The handler copies the id, since `c` refers into a list that is gone once the call ends.
        for (const CheckText& c : list) {
            QCheckBox* box = CheckBox(c.id, c.text);
            // The member is inverted whatever the box showed.
            connect(box, &QCheckBox::clicked, this, [this, id = c.id] { state_.OnClick(id); });
            checks_.push_back({c.id, box});
            Body()->addWidget(box);
        }
    }
    void BuildGeneral() {
        AddChecks({{kXtDebugInfoCheck, "Generate &debug information"},
                   {kXtVersionCheck, "Display compiler &version number"}});
        extra_ = edit(kXtExtraSwitchesEdit, [this](const std::string& t) { state_.OnExtraSwitchesChanged(t); });
        auto* group = new QGroupBox("Extra switches");
        auto* inner = new QVBoxLayout(group);
        inner->addWidget(extra_.edit);
        extra_.edit->setAccessibleName("Extra switches");
        Body()->addWidget(group);
    }
    void BuildOptimizations() {
        static const char* const kTexts[] = {"&No optimization", "Level &1 optimization", "Level &2 optimization",
                                             "Level &3 optimization", "Level &4 optimization"};
        // `level` indexes both arrays, so kXtOptimisationRadios may not have more entries than the
        // five texts. Level 2 takes the id at index 2, shows "Level 2 optimization" and passes 2
        // to OnOptimisation.
        for (int level = 0; level < static_cast<int>(kXtOptimisationRadios.size()); ++level) {
            const int id = kXtOptimisationRadios[static_cast<std::size_t>(level)];
            auto* radio = Named(id, new QRadioButton(kTexts[level]));
            // Drops the mnemonic mark, which is not part of the spoken name: "Level &2
            // optimization" becomes "Level 2 optimization".
            radio->setAccessibleName(QString(kTexts[level]).remove('&'));
            connect(radio, &QRadioButton::clicked, this, [this, level] { state_.OnOptimisation(level); });
            radios_.push_back({id, radio});
            Body()->addWidget(radio);
        }
    }
    void BuildPreprocessor() {
        defines_ = edit(kXtDefinesEdit, [this](const std::string& t) { state_.OnDefinesChanged(t); });
        includes_ = edit(kXtIncludeDirsEdit, [this](const std::string& t) { state_.OnIncludeDirsChanged(t); });
        Body()->addWidget(LabelFor("Prepro&cessor definitions:", defines_.edit));
        Body()->addWidget(defines_.edit);
        Body()->addWidget(LabelFor("Additional &include directories:", includes_.edit));
        auto* row = new QHBoxLayout;
        row->addWidget(includes_.edit, 1);
        QPushButton* browse = browseButton(kXtIncludeBrowseButton, kBrowseIncludeName);
        row->addWidget(browse);
        Body()->addLayout(row);
        connect(browse, &QPushButton::clicked, this, [this] {
            if (!context_.browseFolder) return;
            // A click on the button need not take the focus from the edit, so typed text may not
            // be stored yet. Without this the Load below would replace it with the state's older
            // value.
            includes_.Store();
            const std::optional<std::string> folder = context_.browseFolder(kXtBrowseTitle, "");
            if (!folder) return;
            // A returned sentence means the folder was refused. It is said at the edit, whose text
            // stays as it was; Say does not mark the refusal as standing.
            if (const auto refused = state_.OnIncludeFolderChosen(*folder)) {
                if (CharacterRefusal* refusal = RefusalOf(includes_.edit))
                    refusal->Say(QString::fromStdString(*refused));
                return;
            }
            includes_.Load(state_.Options().includeDirs);
        });
    }
    StateEdit edit(int id, std::function<void(const std::string&)> store) {
        StateEdit e{Named(id, new QLineEdit), std::move(store), {}};
        QLineEdit* field = e.edit;
        // Must run once per edit, as this overload adds a new CharacterRefusal each time. The id
        // tells RefuseXtCompilerText which field is being changed.
        RefuseInEdit(field, [id](const std::string& before, const std::string& after) {
            return RefuseXtCompilerText(id, before, after);
        });
        connect(field, &QLineEdit::editingFinished, this, [this, field] {
            // `e` is a local that is returned into a member, so the handler keeps the widget
            // pointer and finds the member holding it when the signal arrives.
            for (StateEdit* s : {&extra_, &includes_, &defines_})
                if (s->edit == field) s->Store();
        });
        return e;
    }

    NrXTPropCompiler& state_;
    std::vector<std::pair<int, QCheckBox*>> checks_;
    std::vector<std::pair<int, QRadioButton*>> radios_;
    // Each stays without a widget unless its template was built.
    StateEdit extra_, includes_, defines_;
};

// ---- linker ----

class XtLinkerPage : public CategoryPage {
public:
    XtLinkerPage(NrXTPropLinker& state, const SettingsPageContext& context, RebuildTabs rebuild)
        : CategoryPage(namesOf(kXtLinkerCategories), kXtLinkerCategoryCombo,
                       XtCategoryIndex(kXtLinkerCategories, state.Template()), kXtLinkerCaption, context,
                       switchOf(state, std::move(rebuild))),
          state_(state) {
        // Every template other than the output one gets the input controls.
        if (state_.Template() == kXtOutputTemplate)
            BuildOutput();
        else
            BuildInput();
        Body()->addStretch();
    }
    // Writes back pending edit text while this class's Save and its members still exist.
    ~XtLinkerPage() override { Save(); }

protected:
    void Load() override {
        for (const auto& [id, box] : checks_) box->setChecked(state_.IsChecked(id));
        if (libraries_.edit) libraries_.Load(state_.Options().additionalLibraries);
        if (directories_.edit) directories_.Load(state_.Options().libraryDirectories);
    }
    void Save() override {
        if (!loaded_) return;
        for (StateEdit* e : {&libraries_, &directories_})
            if (e->edit) e->Store();
    }
    bool Check() override { return true; }

private:
    void BuildOutput() {
        auto* group = new QGroupBox(kXtDebugInformationGroup);
        auto* inner = new QVBoxLayout(group);
        for (const auto& [id, text] : {std::pair{kXtMapFileCheck, "Generate a link &map file"},
                                       std::pair{kXtLinkDebugInfoCheck, "Generate &debug information"}}) {
            QCheckBox* box = CheckBox(id, text);
            // `id = id` makes a real copy, because a structured binding is not a variable that a
            // lambda could capture plainly before C++20.
            connect(box, &QCheckBox::clicked, this, [this, id = id] { state_.OnClick(id); });
            checks_.push_back({id, box});
            inner->addWidget(box);
        }
        Body()->addWidget(group);
    }
    void BuildInput() {
        libraries_ =
            edit(kXtAdditionalLibrariesEdit, [this](const std::string& t) { state_.OnAdditionalLibrariesChanged(t); });
        directories_ =
            edit(kXtLibraryDirsEdit, [this](const std::string& t) { state_.OnLibraryDirectoriesChanged(t); });
        Body()->addWidget(LabelFor("Additional Libraries:", libraries_.edit));
        Body()->addWidget(libraries_.edit);
        Body()->addWidget(LabelFor("Additional &library directories:", directories_.edit));
        auto* row = new QHBoxLayout;
        row->addWidget(directories_.edit, 1);
        QPushButton* browse = browseButton(kXtLibraryBrowseButton, kBrowseLibraryName);
        row->addWidget(browse);
        Body()->addLayout(row);
        connect(browse, &QPushButton::clicked, this, [this] {
            if (!context_.browseFolder) return;
            // Typed text goes to the state before the chosen folder does, so that the reload
            // afterwards shows a value that took both into account.
            directories_.Store();
            const std::optional<std::string> folder = context_.browseFolder(kXtBrowseTitle, "");
            if (!folder) return;
            state_.OnLibraryFolderChosen(*folder);
            directories_.Load(state_.Options().libraryDirectories);
        });
    }
    // Sets no validator of its own; the sheet's KeepSingleLine gives the edit one when the page is
    // added.
    StateEdit edit(int id, std::function<void(const std::string&)> store) {
        StateEdit e{Named(id, new QLineEdit), std::move(store), {}};
        QLineEdit* field = e.edit;
        connect(field, &QLineEdit::editingFinished, this, [this, field] {
            for (StateEdit* s : {&libraries_, &directories_})
                if (s->edit == field) s->Store();
        });
        return e;
    }

    NrXTPropLinker& state_;
    std::vector<std::pair<int, QCheckBox*>> checks_;
    StateEdit libraries_, directories_;
};

}  // namespace

// Returns a new page without a parent; the sheet takes it in through AddPage. `page` is held by
// reference.
CategoryPage* MakeXtensaCompilerPage(NrXTPropCompiler& page, const SettingsPageContext& context, RebuildTabs rebuild) {
    return new XtCompilerPage(page, context, std::move(rebuild));
}

// The same terms hold as for the compiler page: `page` has to stand until the widget is deleted.
CategoryPage* MakeXtensaLinkerPage(NrXTPropLinker& page, const SettingsPageContext& context, RebuildTabs rebuild) {
    return new XtLinkerPage(page, context, std::move(rebuild));
}

}  // namespace nwb::qt
