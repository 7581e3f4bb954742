#include "ide/settings/xtensa_pages.h"

#include "ide/project/text_lines.h"

namespace nwb {

namespace {

template <std::size_t N>
bool selectByName(const std::array<XtCategory, N>& categories, const std::string& name, int& templateId) {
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
    for (int level = 0; level < static_cast<int>(kXtOptimisationRadios.size()); ++level)
        if (control == kXtOptimisationRadios[static_cast<std::size_t>(level)])
            return XtRadioOfLevel(options_.optLevel) == control;
    const int* flag = flagOf(options_, control);
    return flag && *flag != 0;
}

void NrXTPropCompiler::OnClick(int control) {
    int* flag = flagOf(options_, control);
    if (!flag) return;
    *flag = *flag ? 0 : 1;
    modified_ = true;
}

void NrXTPropCompiler::OnOptimisation(int level) {
    options_.optLevel = level;
    modified_ = true;
}

void NrXTPropCompiler::OnIncludeDirsChanged(const std::string& text) {
    options_.includeDirs = trimmed(text);
    modified_ = true;
}

void NrXTPropCompiler::OnDefinesChanged(const std::string& text) {
    options_.defines = text;
    modified_ = true;
}

void NrXTPropCompiler::OnExtraSwitchesChanged(const std::string& text) {
    options_.extraSwitches = text;
    modified_ = true;
}

void NrXTPropCompiler::OnIncludeFolderChosen(const std::string& folder) {
    std::string dirs = trimmed(options_.includeDirs);
    if (!dirs.empty()) dirs += ", ";
    options_.includeDirs = dirs + folder;
    modified_ = true;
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
    if (!dirs.empty()) dirs += " ,";
    options_.libraryDirectories = dirs + folder;
    modified_ = true;
}

}  // namespace nwb
