/*
 * Keeps the list of tabs the project settings window shows, which tab is active or remembered, and
 * the sheet's own copies of the switch lists and per-file settings. A tool that changes category
 * puts its new page in with ReplaceActivePage and then calls PostRebuild: the list changes at
 * once, the widgets only at the rebuild. SelectTreeItem steers the compiler driver by an index
 * into the copied file list, so SetSourceFiles has to run before tree selections are reported.
 */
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
    // The switch names each kind, so only a value outside the enumeration gets this empty title.
    return {};
}

void CSettingsSheet::AddPage(CompilerPageBase& page) {
    SheetPage entry;
    entry.kind = SheetPageKind::Compiler;
    // Only the address is kept, so the page must outlive its entry.
    entry.compiler = &page;
    pages_.push_back(entry);
}

void CSettingsSheet::AddPage(NrXTPropCompiler& page) {
    SheetPage entry;
    entry.kind = SheetPageKind::XtensaCompiler;
    entry.xtensaCompiler = &page;
    pages_.push_back(entry);
}

void CSettingsSheet::ReplaceActivePage(const SheetPage& page) {
    if (active_ >= 0 && active_ < static_cast<int>(pages_.size()))
        pages_[static_cast<std::size_t>(active_)] = page;
}

// Without a poster, repeated requests collapse into one flag, which TakeRebuildRequest reads and
// clears.
void CSettingsSheet::PostRebuild() {
    if (post_)
        post_();
    else
        rebuildPending_ = true;
}

bool CSettingsSheet::TakeRebuildRequest() {
    const bool pending = rebuildPending_;
    rebuildPending_ = false;
    return pending;
}

int CSettingsSheet::OpeningIndex() const {
    if (pages_.empty()) return 0;
    // With 4 remembered and three pages this gives 2. The empty list has to return earlier,
    // because std::clamp needs an upper bound not below the lower one.
    return std::clamp(remembered_, 0, static_cast<int>(pages_.size()) - 1);
}

void CSettingsSheet::OnTabChanged(int index) {
    remembered_ = index;
    active_ = index;
}

bool CSettingsSheet::PaneShown(int index) const {
    if (index != 0 || pages_.empty()) return false;
    const SheetPageKind first = pages_.front().kind;
    return first == SheetPageKind::Compiler || first == SheetPageKind::XtensaCompiler;
}

void CSettingsSheet::SetSourceFiles(const std::vector<SRCFILEINFO>& files, const OptionList* cOptions,
                                    const OptionList* second) {
    cOptions_ = cOptions ? *cOptions : OptionList{};
    secondOptions_ = second ? *second : OptionList{};
    // Every list of the copy is the sheet's own: the pages edit them, and
    // only OK hands them back to the project.
    auto copy = [](const OptionListPtr& p) { return p ? std::make_shared<OptionList>(*p) : nullptr; };
    files_.clear();
    for (const SRCFILEINFO& entry : files) {
        SRCFILEINFO e;
        e.path = entry.path;
        e.options = {copy(entry.options.ccAdd), copy(entry.options.ccSub), copy(entry.options.asmAdd),
                     copy(entry.options.asmSub)};
        files_.push_back(std::move(e));
    }
}

bool IsTreeSource(const std::string& path) {
    // Looking for a dot or slash together keeps a dot in a folder name from counting: "src.d/main"
    // stops at the slash and has no extension.
    const std::size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') return false;
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".c" || ext == ".cpp" || ext == ".cxx";
}

std::vector<std::string> CSettingsSheet::TreeItems(const std::string& workspacePath) const {
    std::vector<std::string> items{workspacePath};
    for (const SRCFILEINFO& entry : files_)
        if (IsTreeSource(entry.path)) items.push_back(entry.path);
    return items;
}

void CSettingsSheet::SelectTreeItem(std::size_t item, const std::string& text) {
    if (remembered_ != 0 || !compiler_) return;
    if (item == 0) {
        compiler_->SelectSettingsItem(-1, 1);
        return;
    }
    // The driver wants the position in files_, not in the tree, which leaves out other sources:
    // with a.asm, b.asm and c.c, tree item 1 is c.c, at index 2.
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (files_[i].path == text) {
            compiler_->SelectSettingsItem(static_cast<int>(i), 0);
            return;
        }
    }
}

}  // namespace nwb
