// The drivers' side of the settings sheet: each adds the page state of its
// current category and swaps it when the page's category list asks.
#include <string>

#include "ide/build/archiver_driver.h"
#include "ide/build/assembler_driver.h"
#include "ide/build/linker_driver.h"
#include "ide/settings/assembler_page_rules.h"
#include "ide/settings/linker_page_rules.h"

namespace nwb {

void NrLinker::AddPropertyPages(CSettingsSheet& sheet) {
    SheetPage page;
    page.kind = SheetPageKind::Linker;
    page.linker = &m_pages;
    page.tool = this;
    page.category = m_pages.category;
    sheet.AddPage(page);
}

void NrLinker::AddCategoryPage(const std::string& category, CSettingsSheet& sheet) {
    const int index = LnkCategoryOf(category);
    if (index >= 0) {
        m_pages.category = index;
        SheetPage page;
        page.kind = SheetPageKind::Linker;
        page.linker = &m_pages;
        page.tool = this;
        page.category = index;
        sheet.ReplaceActivePage(page);
    }
    sheet.PostRebuild();
}

void NrAssembler::AddPropertyPages(CSettingsSheet& sheet) {
    SheetPage page;
    page.kind = SheetPageKind::Assembler;
    page.assembler = &m_pages;
    page.tool = this;
    page.category = m_pages.category;
    sheet.AddPage(page);
}

void NrAssembler::AddCategoryPage(const std::string& category, CSettingsSheet& sheet) {
    if (const int index = AsmCategoryOf(category); index >= 0) {
        m_pages.category = index;
        SheetPage page;
        page.kind = SheetPageKind::Assembler;
        page.assembler = &m_pages;
        page.tool = this;
        page.category = index;
        sheet.ReplaceActivePage(page);
    }
    sheet.PostRebuild();
}

void NrNorvaneArchiver::AddPropertyPages(CSettingsSheet& sheet) {
    SheetPage page;
    page.kind = SheetPageKind::Librarian;
    page.librarian = &m_page;
    sheet.AddPage(page);
}

int NrNorvaneArchiver::SettingsToPages() {
    m_page = {m_options.verbose, m_options.symbolIndex, m_options.listContents};
    return 1;
}

void NrNorvaneArchiver::PagesToSettings() {
    m_options.verbose = m_page.showVersion != 0;
    m_options.symbolIndex = m_page.symbolList != 0;
    m_options.listContents = m_page.contentsList != 0;
    m_settingsChanged = 1;
}

}  // namespace nwb
