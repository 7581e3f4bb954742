// The project settings sheet without its window: the pages it shows (page
// states the tool drivers own), the tab the user chose last, the source tree
// pane's items and its copies of the project's switch lists and per-file
// settings. The window builds its widgets from the pages by kind and reports
// tab changes and tree selections back here.
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ide/project/common_compiler.h"
#include "ide/project/project.h"
#include "ide/project/records.h"

namespace nwb {

struct AssemblerPages;
struct LinkerPages;
struct LibrarianPage;
struct DebuggerPages;
class NrXTPropCompiler;
class NrXTPropLinker;
class CSettingsSheet;

// A tool with categories swaps the page in its tab: it puts the chosen
// category's page into the sheet (ReplaceActivePage) and posts the rebuild.
class CategoryPageSource {
public:
    virtual ~CategoryPageSource() = default;
    virtual void AddCategoryPage(const std::string& category, CSettingsSheet& sheet) = 0;
};

enum class SheetPageKind { Compiler, Assembler, Linker, Librarian, PadMemory, XtensaCompiler, XtensaLinker };

// One tab of the sheet: a tool's page state and, for a tool with
// categories, the category that stands in the tab.
struct SheetPage {
    SheetPageKind kind = SheetPageKind::Linker;
    CompilerPageBase* compiler = nullptr;
    AssemblerPages* assembler = nullptr;
    LinkerPages* linker = nullptr;
    LibrarianPage* librarian = nullptr;
    DebuggerPages* debugger = nullptr;
    NrXTPropCompiler* xtensaCompiler = nullptr;
    NrXTPropLinker* xtensaLinker = nullptr;
    CategoryPageSource* tool = nullptr;  // the driver that swaps categories
    int category = 0;
    bool operator==(const SheetPage&) const = default;
};

// The sheet's caption, and the tab title of the linker's pages whatever the category.
inline constexpr const char* kSettingsSheetCaption = "Settings Options";
inline constexpr const char* kLinkerTabTitle = "Linker";
inline constexpr const char* kSettingsForLabel = "Settings for:";
// The message a tool posts after a category switch: the tabs are rebuilt.
inline constexpr unsigned kRebuildTabsMessage = 1077;

// The title of a page's tab.
std::string SheetPageTitle(const SheetPage& page);

class CSettingsSheet : public CompilerSettingsSheet {
public:
    // ---- pages ----
    void RemoveAllPages() { pages_.clear(); }
    void AddPage(const SheetPage& page) { pages_.push_back(page); }
    void AddPage(CompilerPageBase& page) override;
    void AddPage(NrXTPropCompiler& page) override;
    const std::vector<SheetPage>& Pages() const { return pages_; }
    // The entry of the active tab becomes `page`; nothing when the active
    // index lies outside the list. The tabs change at the next rebuild.
    void ReplaceActivePage(const SheetPage& page);
    // Message 1077: the window rebuilds its tabs later, from the event loop.
    // Without a window the request waits for TakeRebuildRequest.
    void PostRebuild();
    void SetRebuildPoster(std::function<void()> post) { post_ = std::move(post); }
    bool TakeRebuildRequest();

    // ---- tabs ----
    int RememberedIndex() const { return remembered_; }
    // The tab the sheet opens on: the remembered one, or the last tab when
    // fewer tools added pages this time.
    int OpeningIndex() const;
    int ActiveIndex() const { return active_; }
    // The window's tab is `index` (opening, rebuilding); not the user's choice.
    void SetActiveIndex(int index) { active_ = index; }
    // The user chose tab `index`.
    void OnTabChanged(int index);
    // The source tree pane stands beside the tabs only while the compiler's
    // page is the active tab 0.
    bool PaneShown(int index) const;

    // ---- source tree ----
    // Rebuilds the three copies from the project's lists.
    void SetSourceFiles(const std::vector<SRCFILEINFO>& files, const OptionList* cOptions, const OptionList* second);
    std::vector<SRCFILEINFO>& FileSettings() { return files_; }
    OptionList& CSwitchList() { return cOptions_; }
    std::array<const OptionList*, 2> OptionLists() const { return {&cOptions_, &secondOptions_}; }
    // The compiler driver the tree selections go to; null ignores them.
    void SetCompiler(NrCommonCompiler* compiler) { compiler_ = compiler; }
    // The tree: the root (the workspace path) first, then one item per
    // per-file entry whose path ends in .c, .cpp or .cxx in any case.
    std::vector<std::string> TreeItems(const std::string& workspacePath) const;
    // The tree's selection: item 0 is the root, any other is compared
    // with the stored paths, exactly, and the first equal entry is chosen.
    void SelectTreeItem(std::size_t item, const std::string& text);

private:
    std::vector<SheetPage> pages_;
    int remembered_ = 0;
    int active_ = 0;
    bool rebuildPending_ = false;
    std::function<void()> post_;
    OptionList cOptions_;
    OptionList secondOptions_;
    std::vector<SRCFILEINFO> files_;
    NrCommonCompiler* compiler_ = nullptr;
};

// True when a source path names a C source the pane lists.
bool IsTreeSource(const std::string& path);

}  // namespace nwb
