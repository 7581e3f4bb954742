/*
 * Holds the state behind the Xtensa compiler and linker pages. Clicks and text changes are written
 * into options_ and set modified_, even when the new value equals the old one. Choosing a category
 * only maps its name to a template id and leaves the options alone. The compiler's length limit
 * sits in RefuseXtCompilerText, which measures a text as its option item would store it;
 * OnIncludeFolderChosen asks it before storing, while the typed-text handlers store what they are
 * given.
 */
#include "ide/settings/xtensa_pages.h"

#include <algorithm>

#include "ide/project/text_lines.h"
#include "ide/project/workspace_format.h"
#include "ide/settings/stored_text.h"

namespace nwb {

namespace {

template <std::size_t N>
bool selectByName(const std::array<XtCategory, N>& categories, const std::string& name, int& templateId) {
    // Names are compared exactly. An unknown one returns false and leaves templateId as it was, so
    // the page stays on its current category.
    for (const XtCategory& c : categories) {
        if (name != c.name) continue;
        templateId = c.templateId;
        return true;
    }
    return false;
}

std::string trimmed(const std::string& text) { return std::string(text::Trim(text)); }

}  // namespace

int XtRadioOfLevel(int level) {
    // The level is an index into the radio table, so a stored value outside it must be caught
    // before the access.
    if (level < 0 || level >= static_cast<int>(kXtOptimisationRadios.size())) return kXtNoOptimisationRadio;
    return kXtOptimisationRadios[static_cast<std::size_t>(level)];
}

// ---- compiler page ----

bool NrXTPropCompiler::SelectCategory(const std::string& name) {
    return selectByName(kXtCompilerCategories, name, template_);
}

namespace {

// The member a check box of the compiler page stands for.
template <class Options>
auto* flagOf(Options& options, int control) {
    using Flag = decltype(&options.debugInfo);
    // One table serves both reading and clicking: const options give a const pointer, others a
    // writable one. A control without a flag yields null, which callers must test.
    switch (control) {
        case kXtDebugInfoCheck: return &options.debugInfo;
        case kXtVersionCheck: return &options.showVersion;
        case kXtDisableWarningsCheck: return &options.warningsOn;
        case kXtStrictWarningsCheck: return &options.strictWarnings;
        case kXtAnsiWarningsCheck: return &options.ansiWarnings;
        case kXtWarningsAsErrorsCheck: return &options.warningsAsErrors;
        case kXtListingCheck: return &options.listingFile;
        default: return Flag{};
    }
}

}  // namespace

bool NrXTPropCompiler::IsChecked(int control) const {
    // The box of "Disable all warning messages" shows the inverse of its member.
    if (control == kXtDisableWarningsCheck) return options_.warningsOn == 0;
    // A radio shows as checked when the stored level maps to it, so the radios need no flags of
    // their own.
    for (int level = 0; level < static_cast<int>(kXtOptimisationRadios.size()); ++level)
        if (control == kXtOptimisationRadios[static_cast<std::size_t>(level)])
            return XtRadioOfLevel(options_.optLevel) == control;
    const int* flag = flagOf(options_, control);
    return flag && *flag != 0;
}

void NrXTPropCompiler::OnClick(int control) {
    // The inverted warnings box needs no special case here, since flipping its member flips what
    // the box shows. A control without a flag leaves the page unmodified.
    int* flag = flagOf(options_, control);
    if (!flag) return;
    *flag = *flag ? 0 : 1;
    modified_ = true;
}

void NrXTPropCompiler::OnOptimisation(int level) {
    // Stored without a range check; XtRadioOfLevel copes with a level outside the table.
    options_.optLevel = level;
    modified_ = true;
}

void NrXTPropCompiler::OnIncludeDirsChanged(const std::string& text) {
    options_.includeDirs = trimmed(text);
    modified_ = true;
}

void NrXTPropCompiler::OnDefinesChanged(const std::string& text) {
    // Unlike the include folders, this text keeps its outer blanks.
    options_.defines = text;
    modified_ = true;
}

void NrXTPropCompiler::OnExtraSwitchesChanged(const std::string& text) {
    options_.extraSwitches = text;
    modified_ = true;
}

std::optional<std::string> NrXTPropCompiler::OnIncludeFolderChosen(const std::string& folder) {
    // Choosing "lib" after "inc" gives "inc, lib"; with nothing but blanks stored, the folder
    // stands alone.
    std::string dirs = trimmed(options_.includeDirs);
    if (!dirs.empty()) dirs += ", ";
    // Asked before anything is stored, so a refusal leaves both the folders and the modified flag
    // untouched.
    if (auto why = RefuseXtCompilerText(kXtIncludeDirsEdit, options_.includeDirs, dirs + folder)) return why;
    options_.includeDirs = dirs + folder;
    modified_ = true;
    return std::nullopt;
}

// ---- linker page ----

bool NrXTPropLinker::SelectCategory(const std::string& name) {
    return selectByName(kXtLinkerCategories, name, template_);
}

bool NrXTPropLinker::IsChecked(int control) const {
    if (control == kXtMapFileCheck) return options_.mapFile != 0;
    if (control == kXtLinkDebugInfoCheck) return options_.debugInfo != 0;
    return false;
}

void NrXTPropLinker::OnClick(int control) {
    if (control == kXtMapFileCheck)
        options_.mapFile = options_.mapFile ? 0 : 1;
    else if (control == kXtLinkDebugInfoCheck)
        options_.debugInfo = options_.debugInfo ? 0 : 1;
    else
        return;
    modified_ = true;
}

void NrXTPropLinker::OnAdditionalLibrariesChanged(const std::string& text) {
    options_.additionalLibraries = trimmed(text);
    modified_ = true;
}

void NrXTPropLinker::OnLibraryDirectoriesChanged(const std::string& text) {
    options_.libraryDirectories = trimmed(text);
    modified_ = true;
}

void NrXTPropLinker::OnLibraryFolderChosen(const std::string& folder) {
    std::string dirs = trimmed(options_.libraryDirectories);
    // Here the separator is " ,", so "a" followed by "b" gives "a ,b".
    if (!dirs.empty()) dirs += " ,";
    options_.libraryDirectories = dirs + folder;
    modified_ = true;
}

namespace {

constexpr char kXtQuote = '"';

// The item's length for a text: its switch and opening quote, the text with each quote doubled, the closing quote.
std::size_t storedSize(const XtTextRow& row, std::string_view text) {
    // Each quote counts twice: for a four-character item, the text a"b takes 4 + 3 + 1 + 1 = 9
    // characters.
    return std::string_view(row.item).size() + text.size() +
           static_cast<std::size_t>(std::count(text.begin(), text.end(), kXtQuote)) + 1;
}

}  // namespace

std::optional<std::string> RefuseXtCompilerText(int edit, std::string_view before, std::string_view after) {
    for (const XtTextRow& row : kXtTextRows) {
        if (row.edit != edit) continue;
        // Nothing is reserved here because storedSize already counts the switch and both quotes.
        const std::size_t room = RoomOnLine(wsf::kC, 0);
        // This is the part to subtract for the limit shown to the user. With room for 100 and a
        // four-character item the limit reads 95, yet 94 characters including two quotes need 101
        // and are refused if the old text took less.
        const std::size_t fixed = std::string_view(row.item).size() + 1;
        if (storedSize(row, after) > room && storedSize(row, after) > storedSize(row, before))
            return TooLongText(row.field, room - fixed);
    }
    // An edit that no row lists has no limit.
    return std::nullopt;
}

std::optional<std::string> XtSettingOfItem(std::string_view item) {
    // The first row whose item begins the text wins, so row order matters should one item be the
    // start of another.
    for (const XtTextRow& row : kXtTextRows)
        if (item.starts_with(row.item))
            return std::string(kXtCompilerCaption) + kSettingPathJoin + row.category + kSettingPathJoin + row.field;
    return std::nullopt;
}

}  // namespace nwb
