// The memory windows' transfer dialogs: "Fill Memory" (233), "Download File"
// (3923) and "Upload Memory" (255). Each runs its model's checks on OK and
// stays open with the input as typed when they refuse it; QtMemoryDialogs
// answers the memory windows' face with them.
#pragma once
#include <QDialog>

#include "ide/views/file_picker.h"
#include "ide/views/memory_dialog_checks.h"

class QLineEdit;
class QRadioButton;

namespace nwb {
class UiServices;
}

namespace nwb::qt {

class FillMemoryDialog final : public QDialog {
public:
    FillMemoryDialog(FillMemoryDialogModel& model, UiServices& ui, QWidget* parent);
    void accept() override;

private:
    void Show();
    FillMemoryDialogModel& model_;
    UiServices& ui_;
    QLineEdit *value_, *start_, *end_;
    QRadioButton* values_[4];
    QRadioButton *all_, *selection_;
};

class DownloadFileDialog final : public QDialog {
public:
    DownloadFileDialog(DownloadFileDialogModel& model, UiServices& ui, FilePicker& files, QWidget* parent);
    void accept() override;

private:
    void Show();
    void Read();
    DownloadFileDialogModel& model_;
    UiServices& ui_;
    FilePicker& files_;
    QLineEdit *pad_, *file_;
    QRadioButton* pads_[5];  // None, FF, 7F, 00, Other by pad choice
    QRadioButton* formats_[3];
};

class UploadDialog final : public QDialog {
public:
    UploadDialog(UploadDialogModel& model, UiServices& ui, FilePicker& files, QWidget* parent);
    void accept() override;

private:
    void Show();
    void Read();
    UploadDialogModel& model_;
    UiServices& ui_;
    FilePicker& files_;
    QLineEdit *file_, *start_, *end_;
    QRadioButton *all_, *selection_, *hex_, *binary_;
};

// The memory windows' face answered by the three dialogs, run modally over `parent`.
class QtMemoryDialogs final : public MemoryDialogs {
public:
    QtMemoryDialogs(QWidget* parent, UiServices& ui, FilePicker& files);
    std::optional<FillRecord> RunFillDialog(const FillRecord& record, uint32_t lower, uint32_t upper,
                                            int valueDigits) override;
    std::optional<DownloadRecord> RunDownloadDialog(const DownloadRecord& record, int padDigits,
                                                    bool codeMemory) override;
    std::optional<UploadRecord> RunUploadDialog(const UploadRecord& record, uint32_t lower, uint32_t upperEnd,
                                                const std::string& defaultExtension) override;

private:
    QWidget* parent_;
    UiServices& ui_;
    FilePicker& files_;
};

}  // namespace nwb::qt
