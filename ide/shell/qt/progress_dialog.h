// The modeless progress dialog ("104") of downloads, uploads and memory
// fills: it disables its owner while it exists, and every position call lets
// pending events through, so only its Cancel button can be used meanwhile.
#pragma once
#include <QDialog>
#include <QPointer>

#include "ide/shell/progress_logic.h"
#include "ide/project/ui_services.h"

class QLabel;
class QProgressBar;

namespace nwb::qt {

class CProgressDlg : public QDialog, public ProgressDialog {
public:
    static constexpr int kStatusId = 1005;
    static constexpr int kPercentId = 1004;
    static constexpr int kBarId = 1003;
    static constexpr int kTemplateId = 104;
    static constexpr unsigned kDefaultCaption = 105;  // "Download"

    // Caption string `captionId`; 0 gives "Download" (105).
    explicit CProgressDlg(unsigned captionId = 0);
    ~CProgressDlg() override;

    // Shows the dialog over `parent`'s window and disables that window when
    // it was enabled; false when there is no such window.
    bool Create(QWidget* parent);
    // Re-enables the owner it disabled, with the focus where it was (disabling
    // a window takes the focus from its controls), then closes.
    void DestroyWindow();

    void SetStatus(const std::string& text) override;
    void SetRange(int lower, int upper) override;
    void SetStep(int step) override;
    int SetPos(int pos) override;
    int OffsetPos(int delta) override;
    int StepIt() override;
    bool CheckCancelButton() override;
    void EnableCancel(bool on) override;

    const ProgressLogic& Logic() const { return logic_; }

protected:
    void reject() override;  // Cancel and Escape set the flag; the dialog stays

private:
    void PumpMessages();
    void ApplyPosition();

    ProgressLogic logic_;
    unsigned captionId_;
    bool cancel_ = false;
    QPointer<QWidget> disabledOwner_;
    QPointer<QWidget> ownerFocus_;
    QLabel* status_ = nullptr;
    QLabel* percent_ = nullptr;
    QProgressBar* bar_ = nullptr;
};

}  // namespace nwb::qt
