// A C compiler page as a widget over the page core: built for the template of
// the page's category (its object name), one widget per control of the
// family's table, named by control id. Every click and text goes to the core
// and the controls show the core's answer. Choosing another category asks the
// sheet to rebuild its tabs (message 1077); the page state survives.
#pragma once
#include <QDialog>
#include <QString>
#include <functional>
#include <map>

#include "ide/settings/compiler_pages.h"
#include "ide/settings/qt/settings_context.h"
#include "platform/ui/property_sheet.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;

namespace nwb::qt {

class CompilerPageWidget : public platform::ui::PropertyPage {
public:
    CompilerPageWidget(CompilerPageBase& page, const SettingsPageContext& context, std::function<void()> rebuildTabs);
    ~CompilerPageWidget() override;
    void OnSetActive() override { page_.ShowCategory(); }
    // Leaving the page (OK included) brings a file's lists up to date.
    bool OnKillActive() override {
        page_.BuildOptionText();
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The controls show the core's state; `texts` also refills the edits.
    void Refresh(bool texts);
    void OnSetDefault();
    void OnBrowse();

    CompilerPageBase& page_;
    const SettingsPageContext& context_;
    std::function<void()> rebuildTabs_;
    std::map<int, QWidget*> controls_;
    QComboBox* combo_;
    QLabel* heading_;
    QPlainTextEdit* optionText_;
};

// "Select Linker Default Options for:": overlay or not, OK only; Escape or
// the close box change nothing.
class OrvoBDefLnkOverlayOptDlg : public QDialog {
public:
    explicit OrvoBDefLnkOverlayOptDlg(int overlay, QWidget* parent = nullptr);
    int Overlay() const { return overlay_; }

private:
    int overlay_;
    QRadioButton *nonOverlay_, *overlayRadio_;
};

}  // namespace nwb::qt
