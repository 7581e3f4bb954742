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
    return selectByName(kXtCompilerCategories, name, m_template);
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
    if (control == kXtDisableWarningsCheck) return m_options.warningsOn == 0;
    for (int level = 0; level < static_cast<int>(kXtOptimisationRadios.size()); ++level)
        if (control == kXtOptimisationRadios[static_cast<std::size_t>(level)])
            return XtRadioOfLevel(m_options.optLevel) == control;
    const int* flag = flagOf(m_options, control);
    return flag && *flag != 0;
}

void NrXTPropCompiler::OnClick(int control) {
    int* flag = flagOf(m_options, control);
    if (!flag) return;
    *flag = *flag ? 0 : 1;
    m_modified = true;
}

void NrXTPropCompiler::OnOptimisation(int level) {
    m_options.optLevel = level;
    m_modified = true;
}

void NrXTPropCompiler::OnIncludeDirsChanged(const std::string& text) {
    m_options.includeDirs = trimmed(text);
    m_modified = true;
}

void NrXTPropCompiler::OnDefinesChanged(const std::string& text) {
    m_options.defines = text;
    m_modified = true;
}

void NrXTPropCompiler::OnExtraSwitchesChanged(const std::string& text) {
    m_options.extraSwitches = text;
    m_modified = true;
}

void NrXTPropCompiler::OnIncludeFolderChosen(const std::string& folder) {
    std::string dirs = trimmed(m_options.includeDirs);
    if (!dirs.empty()) dirs += ", ";
    m_options.includeDirs = dirs + folder;
    m_modified = true;
}

// ---- linker page ----

bool NrXTPropLinker::SelectCategory(const std::string& name) {
    return selectByName(kXtLinkerCategories, name, m_template);
}

bool NrXTPropLinker::IsChecked(int control) const {
    if (control == kXtMapFileCheck) return m_options.mapFile != 0;
    if (control == kXtLinkDebugInfoCheck) return m_options.debugInfo != 0;
    return false;
}

void NrXTPropLinker::OnClick(int control) {
    if (control == kXtMapFileCheck)
        m_options.mapFile = m_options.mapFile ? 0 : 1;
    else if (control == kXtLinkDebugInfoCheck)
        m_options.debugInfo = m_options.debugInfo ? 0 : 1;
    else
        return;
    m_modified = true;
}

void NrXTPropLinker::OnAdditionalLibrariesChanged(const std::string& text) {
    m_options.additionalLibraries = trimmed(text);
    m_modified = true;
}

void NrXTPropLinker::OnLibraryDirectoriesChanged(const std::string& text) {
    m_options.libraryDirectories = trimmed(text);
    m_modified = true;
}

void NrXTPropLinker::OnLibraryFolderChosen(const std::string& folder) {
    std::string dirs = trimmed(m_options.libraryDirectories);
    if (!dirs.empty()) dirs += " ,";
    m_options.libraryDirectories = dirs + folder;
    m_modified = true;
}

}  // namespace nwb
