// The drivers' side of the settings sheet: each adds the page state of its
// current category and swaps it when the page's category list asks.
#include <string>

#include "ide/build/archiver_driver.h"
#include "ide/build/assembler_driver.h"
#include "ide/build/linker_driver.h"
#include "ide/settings/assembler_page_rules.h"
#include "ide/settings/linker_page_rules.h"

namespace nwb {

namespace {

// The linker's page state at a category.
SheetPage PageOf(LinkerPages& pages, CategoryPageSource* tool, int category) {
    SheetPage page;
    page.kind = SheetPageKind::Linker;
    page.linker = &pages;
    page.tool = tool;
    page.category = category;
    return page;
}

// The assembler's page state at a category.
SheetPage PageOf(AssemblerPages& pages, CategoryPageSource* tool, int category) {
    SheetPage page;
    page.kind = SheetPageKind::Assembler;
    page.assembler = &pages;
    page.tool = tool;
    page.category = category;
    return page;
}

// A category chosen on a page: the state remembers it, the sheet swaps the active page for
// it and rebuilds its tabs (an unknown name only rebuilds).
template <class Pages>
void SwitchCategory(Pages& pages, CategoryPageSource* tool, int index, CSettingsSheet& sheet) {
    if (index >= 0) {
        pages.category = index;
        sheet.ReplaceActivePage(PageOf(pages, tool, index));
    }
    sheet.PostRebuild();
}

}  // namespace

void NrLinker::AddPropertyPages(CSettingsSheet& sheet) { sheet.AddPage(PageOf(pages_, this, pages_.category)); }

void NrLinker::AddCategoryPage(const std::string& category, CSettingsSheet& sheet) {
    SwitchCategory(pages_, this, LnkCategoryOf(category), sheet);
}

void NrAssembler::AddPropertyPages(CSettingsSheet& sheet) { sheet.AddPage(PageOf(pages_, this, pages_.category)); }

void NrAssembler::AddCategoryPage(const std::string& category, CSettingsSheet& sheet) {
    SwitchCategory(pages_, this, AsmCategoryOf(category), sheet);
}

void NrNorvaneArchiver::AddPropertyPages(CSettingsSheet& sheet) {
    SheetPage page;
    page.kind = SheetPageKind::Librarian;
    page.librarian = &page_;
    sheet.AddPage(page);
}

int NrNorvaneArchiver::SettingsToPages() {
    page_ = {options_.verbose, options_.symbolIndex, options_.listContents};
    return 1;
}

void NrNorvaneArchiver::PagesToSettings() {
    options_.verbose = page_.showVersion != 0;
    options_.symbolIndex = page_.symbolList != 0;
    options_.listContents = page_.contentsList != 0;
    settingsChanged_ = 1;
}

}  // namespace nwb
