// The source editor's dialogs: Go To (template 193) and the Find and Replace
// dialog with match case, whole word and direction.
#pragma once
#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace nwb::qt {

// "Go To": the line number is exchanged as an integer; text that is not a
// number keeps the dialog open with the integer message.
class NrGoToDlg : public QDialog {
public:
    static constexpr int kTemplateId = 193;
    static constexpr int kLineEditId = 1002;
    NrGoToDlg(int line, QWidget* parent);
    int Line() const { return line_; }
    QLineEdit* LineEdit() const { return edit_; }
    void accept() override;

private:
    QLineEdit* edit_;
    int line_;
};

// What Find and Replace search for.
struct FindRequest {
    QString what;
    QString with;
    bool matchCase = false;
    bool wholeWord = false;
    bool down = true;
};

class FindReplaceDialog : public QDialog {
public:
    struct Handlers {
        std::function<bool(const FindRequest&)> findNext;  // false: not found
        std::function<void(const FindRequest&)> replace;
        std::function<int(const FindRequest&)> replaceAll;  // replacements made
    };
    FindReplaceDialog(bool replaceMode, const QString& text, Handlers handlers, QWidget* parent);
    FindRequest Request() const;
    QLineEdit* FindEdit() const { return what_; }
    QLineEdit* ReplaceEdit() const { return with_; }
    QPushButton* FindNextButton() const { return findNext_; }
    QPushButton* ReplaceAllButton() const { return replaceAll_; }
    QCheckBox* MatchCase() const { return matchCase_; }

private:
    void OnFindNext();
    Handlers handlers_;
    QLineEdit* what_;
    QLineEdit* with_ = nullptr;
    QCheckBox* matchCase_;
    QCheckBox* wholeWord_;
    QRadioButton* up_ = nullptr;
    QPushButton* findNext_;
    QPushButton* replace_ = nullptr;
    QPushButton* replaceAll_ = nullptr;
};

}  // namespace nwb::qt
