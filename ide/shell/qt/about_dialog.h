// The About box ("100"): the product line and the legal line from the
// version record of the program file.
#pragma once
#include <QDialog>
#include <string>

namespace nwb::qt {

class CAboutDlg : public QDialog {
public:
    static constexpr int kTemplateId = 100;
    static constexpr int kProductLineId = 1143;
    static constexpr int kLegalLineId = 1288;
    // `programFile`: the executable whose version record is shown.
    explicit CAboutDlg(const std::string& programFile, QWidget* parent = nullptr);
};

}  // namespace nwb::qt
