#include "ide/settings/settings_sheet.h"

#include "ide/settings/compiler_pages.h"
#include "ide/settings/debugger_pages.h"
#include "ide/settings/librarian_page.h"
#include "ide/settings/xtensa_pages.h"

#include <algorithm>
#include <cctype>

namespace nwb {

std::string SheetPageTitle(const SheetPage& page) {
    switch (page.kind) {
        case SheetPageKind::Compiler: return page.compiler ? page.compiler->Caption() : "C Compiler";
        case SheetPageKind::XtensaCompiler: return kXtCompilerCaption;
        case SheetPageKind::Assembler: return "Assembler";
        case SheetPageKind::Linker:
        case SheetPageKind::XtensaLinker: return kLinkerTabTitle;
        case SheetPageKind::Librarian: return kLibrarianTabTitle;
        case SheetPageKind::PadMemory: return kDebuggerTabTitle;
    }
    return {};
}

void CSettingsSheet::AddPage(CompilerPageBase& page) {
    SheetPage entry;
    entry.kind = SheetPageKind::Compiler;
    entry.compiler = &page;
    m_pages.push_back(entry);
}

void CSettingsSheet::AddPage(NrXTPropCompiler& page) {
    SheetPage entry;
    entry.kind = SheetPageKind::XtensaCompiler;
    entry.xtensaCompiler = &page;
    m_pages.push_back(entry);
}

void CSettingsSheet::ReplaceActivePage(const SheetPage& page) {
    if (m_active >= 0 && m_active < static_cast<int>(m_pages.size()))
        m_pages[static_cast<std::size_t>(m_active)] = page;
}

void CSettingsSheet::PostRebuild() {
    if (m_post)
        m_post();
    else
        m_rebuildPending = true;
}

bool CSettingsSheet::TakeRebuildRequest() {
    const bool pending = m_rebuildPending;
    m_rebuildPending = false;
    return pending;
}

int CSettingsSheet::OpeningIndex() const {
    if (m_pages.empty()) return 0;
    return std::clamp(m_remembered, 0, static_cast<int>(m_pages.size()) - 1);
}

void CSettingsSheet::OnTabChanged(int index) {
    m_remembered = index;
    m_active = index;
}

bool CSettingsSheet::PaneShown(int index) const {
    if (index != 0 || m_pages.empty()) return false;
    const SheetPageKind first = m_pages.front().kind;
    return first == SheetPageKind::Compiler || first == SheetPageKind::XtensaCompiler;
}

void CSettingsSheet::SetSourceFiles(const std::vector<SRCFILEINFO>& files, const OptionList* cOptions,
                                    const OptionList* second) {
    m_cOptions = cOptions ? *cOptions : OptionList{};
    m_secondOptions = second ? *second : OptionList{};
    // Every list of the copy is the sheet's own: the pages edit them, and
    // only OK hands them back to the project.
    auto copy = [](const OptionListPtr& p) { return p ? std::make_shared<OptionList>(*p) : nullptr; };
    m_files.clear();
    for (const SRCFILEINFO& entry : files) {
        SRCFILEINFO e;
        e.path = entry.path;
        e.options = {copy(entry.options.ccAdd), copy(entry.options.ccSub), copy(entry.options.asmAdd),
                     copy(entry.options.asmSub)};
        m_files.push_back(std::move(e));
    }
}

bool IsTreeSource(const std::string& path) {
    const std::size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') return false;
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".c" || ext == ".cpp" || ext == ".cxx";
}

std::vector<std::string> CSettingsSheet::TreeItems(const std::string& workspacePath) const {
    std::vector<std::string> items{workspacePath};
    for (const SRCFILEINFO& entry : m_files)
        if (IsTreeSource(entry.path)) items.push_back(entry.path);
    return items;
}

void CSettingsSheet::SelectTreeItem(std::size_t item, const std::string& text) {
    if (m_remembered != 0 || !m_compiler) return;
    if (item == 0) {
        m_compiler->SelectSettingsItem(-1, 1);
        return;
    }
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        if (m_files[i].path == text) {
            m_compiler->SelectSettingsItem(static_cast<int>(i), 0);
            return;
        }
    }
}

}  // namespace nwb
