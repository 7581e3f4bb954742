// A sheet of pages behind a tab bar, or a wizard with Back, Next and Finish.
// Leaving a page asks the page first and may be refused. Results: 1 OK, 2
// Cancel; in wizard mode 12323 when Back is pressed on the first page and
// 12325 for Finish.
#pragma once
#include <QDialog>
#include <functional>
#include <vector>

class QTabBar;
class QStackedWidget;
class QPushButton;
class QHBoxLayout;

namespace platform::ui {

class PropertyPage : public QWidget {
public:
    using QWidget::QWidget;
    // Leaving the page (another page, OK, Next, Finish): false keeps it.
    virtual bool OnKillActive() { return true; }
    virtual void OnSetActive() {}
};

class PropertySheet : public QDialog {
public:
    static constexpr int kResultOk = 1;
    static constexpr int kResultCancel = 2;
    static constexpr int kResultWizardBack = 12323;
    static constexpr int kResultWizardFinish = 12325;

    explicit PropertySheet(const QString& caption, QWidget* parent = nullptr);
    void AddPage(PropertyPage* page, const QString& title);
    // Removes every page and deletes its widget.
    void RemoveAllPages();
    // Activates a page without asking the active one (a rebuild of the tabs).
    void OpenOnPage(int index);
    // A pane left of the tabs; showing or hiding it widens or narrows the
    // sheet by the pane's width.
    void SetSidePane(QWidget* pane);
    void ShowSidePane(bool show);
    bool IsSidePaneShown() const { return paneShown_; }
    void SetWizardMode(bool wizard);
    // A wizard whose Finish is enabled on every page, not only on the last.
    void SetFinishOnEveryPage(bool on);
    int PageCount() const;
    int ActiveIndex() const;
    // False when the active page refused to be left.
    bool SetActivePage(int index);

    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    QPushButton* BackButton() const { return back_; }
    QPushButton* NextButton() const { return next_; }
    QPushButton* FinishButton() const { return finish_; }
    // Apply (12321): hidden until a handler is set; pressing it asks the
    // active page to be left, then runs the handler. The owner may hide it.
    void SetApplyHandler(std::function<void()> apply);
    QPushButton* ApplyButton() const { return apply_; }
    QTabBar* Tabs() const { return tabs_; }

private:
    void UpdateButtons();
    void Back();
    void Next();
    void Finish(int result);

    QTabBar* tabs_;
    QStackedWidget* stack_;
    QPushButton *ok_, *cancel_, *back_, *next_, *finish_;
    QPushButton* apply_;
    std::function<void()> onApply_;
    std::vector<PropertyPage*> pages_;
    QWidget* pane_ = nullptr;
    bool paneShown_ = false;
    // When the pane went: the sheet's width with it, and the width the sheet was left at (no
    // narrower than its pages' least width with the pane, which applies until the next layout).
    int widthWithPane_ = 0;
    int leftAt_ = 0;
    QHBoxLayout* body_ = nullptr;
    bool wizard_ = false;
    bool finishEverywhere_ = false;
    bool switching_ = false;
};

}  // namespace platform::ui
