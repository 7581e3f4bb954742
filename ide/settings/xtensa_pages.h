// The Xtensa tools' option records and their two settings pages without
// widgets: the category (template) each page stands on, the members it
// edits, and what its controls do to them. The compiler page edits one
// record for the whole project: no per-file options, no switch list.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace nwb {

struct XtensaCompilerOptions {
    int optLevel = 0;  // 0 to 4; "-O%d" always
    int debugInfo = 0;
    int showVersion = 0;
    int warningsOn = 1;  // "-w" when 0
    int strictWarnings = 0;
    int ansiWarnings = 0;
    int listingFile = 0;
    int warningsAsErrors = 0;
    std::string defines;      // entries separated by ',' or ';'
    std::string includeDirs;  // likewise
    std::string extraSwitches;

    bool operator==(const XtensaCompilerOptions&) const = default;
};

struct XtensaLinkerOptions {
    int debugInfo = 0;
    int mapFile = 0;
    std::string additionalLibraries;  // entries separated by ';' or ','
    std::string libraryDirectories;   // likewise

    bool operator==(const XtensaLinkerOptions&) const = default;
};

// The folder browser's title on both pages.
inline constexpr const char* kXtBrowseTitle = "Select include directory";
inline constexpr const char* kXtCompilerCaption = "C Compile";
inline constexpr const char* kXtLinkerCaption = "Linker";

// ---- the compiler page ----

// Templates, one per category, in the category combo's order.
inline constexpr int kXtGeneralTemplate = 258;
inline constexpr int kXtOptimizationsTemplate = 259;
inline constexpr int kXtPreprocessorTemplate = 260;
inline constexpr int kXtWarningsTemplate = 261;
inline constexpr int kXtAssemblyTemplate = 262;

// Controls.
inline constexpr int kXtCompilerCategoryCombo = 1248;
inline constexpr int kXtDebugInfoCheck = 1221;
inline constexpr int kXtVersionCheck = 1222;
inline constexpr int kXtExtraSwitchesEdit = 1257;
inline constexpr int kXtNoOptimisationRadio = 1239;
inline constexpr int kXtLevel1Radio = 1240;
inline constexpr int kXtLevel2Radio = 1237;
inline constexpr int kXtLevel3Radio = 1138;
inline constexpr int kXtLevel4Radio = 1153;
inline constexpr int kXtDefinesEdit = 1234;
inline constexpr int kXtIncludeDirsEdit = 1003;
inline constexpr int kXtIncludeBrowseButton = 1241;
inline constexpr int kXtPreprocessorText = 1235;
inline constexpr int kXtDisableWarningsCheck = 1227;
inline constexpr int kXtStrictWarningsCheck = 1229;
inline constexpr int kXtAnsiWarningsCheck = 1230;
inline constexpr int kXtWarningsAsErrorsCheck = 1324;
inline constexpr int kXtListingCheck = 2008;

// The compiler page's three texts. The workspace keeps each whole in one "C = "
// item: its switch, then the text between double quotes with a quote in it
// doubled, which gives back any character; only the line's length bounds them.
struct XtTextRow {
    int edit;
    const char* item;  // the item's text before the value
    const char* category;
    const char* field;
};
inline constexpr std::array<XtTextRow, 3> kXtTextRows{{
    {kXtDefinesEdit, "-D\"", "Preprocessor", "Preprocessor definitions"},
    {kXtIncludeDirsEdit, "-I\"", "Preprocessor", "Additional include directories"},
    {kXtExtraSwitchesEdit, "-X\"", "General", "Extra switches"},
}};
// Why changing an edit's text from `before` to `after` is refused; none when it is kept.
std::optional<std::string> RefuseXtCompilerText(int edit, std::string_view before, std::string_view after);
// "C Compile > <category> > <field>" of a stored item; none for the switches.
std::optional<std::string> XtSettingOfItem(std::string_view item);

struct XtCategory {
    const char* name;
    int templateId;
};
inline constexpr std::array<XtCategory, 5> kXtCompilerCategories{{{"General", kXtGeneralTemplate},
                                                                  {"Optimizations", kXtOptimizationsTemplate},
                                                                  {"Preprocessor", kXtPreprocessorTemplate},
                                                                  {"Warnings", kXtWarningsTemplate},
                                                                  {"Assembly", kXtAssemblyTemplate}}};

// The optimisation radios by level 0 to 4.
inline constexpr std::array<int, 5> kXtOptimisationRadios{kXtNoOptimisationRadio, kXtLevel1Radio, kXtLevel2Radio,
                                                          kXtLevel3Radio, kXtLevel4Radio};

// The radio a level shows: any level outside 0 to 4 shows "no optimisation".
int XtRadioOfLevel(int level);

// One category's position in a category list by its template; -1 when none.
template <std::size_t N>
int XtCategoryIndex(const std::array<XtCategory, N>& categories, int templateId) {
    for (std::size_t i = 0; i < N; ++i)
        if (categories[i].templateId == templateId) return static_cast<int>(i);
    return -1;
}

class NrXTPropCompiler {
public:
    void GetOptions(XtensaCompilerOptions* record) const {
        if (record) *record = options_;
    }
    void SetOptions(const XtensaCompilerOptions* record) {
        if (record) options_ = *record;
    }
    int Template() const { return template_; }
    // The category combo's choice by its text: the page stands on that
    // category's template from now on. False for an unknown text.
    bool SelectCategory(const std::string& name);

    // What a control shows, by its id (check boxes and radios).
    bool IsChecked(int control) const;
    // A click on a check box inverts its member, whatever the box showed.
    void OnClick(int control);
    void OnOptimisation(int level);
    // Losses of focus of the three edits.
    void OnIncludeDirsChanged(const std::string& text);
    void OnDefinesChanged(const std::string& text);
    void OnExtraSwitchesChanged(const std::string& text);
    // The folder the browser gave: appended after ", " to the trimmed text; the refusal when
    // the text could not be kept then.
    std::optional<std::string> OnIncludeFolderChosen(const std::string& folder);

    const XtensaCompilerOptions& Options() const { return options_; }
    bool IsModified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

private:
    // A new page holds zeros until the driver loads it.
    static XtensaCompilerOptions Zeros() {
        XtensaCompilerOptions zeros;
        zeros.warningsOn = 0;
        return zeros;
    }
    XtensaCompilerOptions options_ = Zeros();
    int template_ = kXtGeneralTemplate;
    bool modified_ = false;
};

// ---- the linker page ----

inline constexpr int kXtOutputTemplate = 263;
inline constexpr int kXtInputTemplate = 265;
inline constexpr int kXtLinkerCategoryCombo = 1246;
inline constexpr int kXtMapFileCheck = 2014;
inline constexpr int kXtLinkDebugInfoCheck = 2062;
inline constexpr int kXtAdditionalLibrariesEdit = 1261;
inline constexpr const char* kXtAdditionalLibrariesField = "Additional Libraries";
inline constexpr int kXtLibraryDirsEdit = 1260;
inline constexpr int kXtLibraryBrowseButton = 1259;
inline constexpr const char* kXtDebugInformationGroup = "Debug Information";

inline constexpr std::array<XtCategory, 2> kXtLinkerCategories{
    {{"Output", kXtOutputTemplate}, {"Input", kXtInputTemplate}}};

class NrXTPropLinker {
public:
    void GetOptions(XtensaLinkerOptions* record) const {
        if (record) *record = options_;
    }
    void SetOptions(const XtensaLinkerOptions* record) {
        if (record) options_ = *record;
    }

    int Template() const { return template_; }
    bool SelectCategory(const std::string& name);

    bool IsChecked(int control) const;
    void OnClick(int control);
    void OnAdditionalLibrariesChanged(const std::string& text);
    void OnLibraryDirectoriesChanged(const std::string& text);
    // The folder the browser gave: appended after " ," to the trimmed text.
    void OnLibraryFolderChosen(const std::string& folder);

    const XtensaLinkerOptions& Options() const { return options_; }
    bool IsModified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

private:
    XtensaLinkerOptions options_;
    int template_ = kXtOutputTemplate;
    bool modified_ = false;
};

}  // namespace nwb
