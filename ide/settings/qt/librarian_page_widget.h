// The librarian's one settings page as a widget over its page state.
#pragma once
#include "ide/settings/librarian_page.h"
#include "platform/ui/property_sheet.h"

class QCheckBox;

namespace nwb::qt {

class LibrarianPageWidget : public platform::ui::PropertyPage {
public:
    explicit LibrarianPageWidget(LibrarianPage& page);
    ~LibrarianPageWidget() override { Save(); }
    void OnSetActive() override;
    bool OnKillActive() override {
        Save();
        loaded_ = false;
        return true;
    }

private:
    void Save();

    LibrarianPage& page_;
    bool loaded_ = false;
    QCheckBox *version_, *symbols_, *contents_;
};

}  // namespace nwb::qt
