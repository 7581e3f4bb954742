/*
 * Shows the librarian's three options as check boxes and copies them back to the page state when
 * the page is left or destroyed. Saving is skipped until the boxes have been filled, so a page
 * that was never shown cannot overwrite the settings.
 */
#include "ide/settings/qt/librarian_page_widget.h"

#include <QVBoxLayout>

#include "ide/settings/qt/category_page.h"

namespace nwb::qt {

LibrarianPageWidget::LibrarianPageWidget(LibrarianPage& page) : page_(page) {
    setAccessibleName(kLibrarianTabTitle);
    version_ = CheckBox(1252, "Display archiver &version number");
    symbols_ = CheckBox(1253, "&Generate symbol list");
    contents_ = CheckBox(1254, "Generate &TOC list");
    auto* layout = new QVBoxLayout(this);
    for (QCheckBox* box : {version_, symbols_, contents_}) layout->addWidget(box);
    layout->addStretch();
}

void LibrarianPageWidget::OnSetActive() {
    loaded_ = true;
    version_->setChecked(page_.showVersion);
    symbols_->setChecked(page_.symbolList);
    contents_->setChecked(page_.contentsList);
}

void LibrarianPageWidget::Save() {
    if (!loaded_) return;
    // The values go in by position: version, symbols, contents.
    page_ = {version_->isChecked(), symbols_->isChecked(), contents_->isChecked()};
}

}  // namespace nwb::qt
