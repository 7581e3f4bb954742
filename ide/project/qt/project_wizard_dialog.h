// "NWB New Project": the device's template files in a check-box list with
// their descriptions; the checked ones go back to the frame.
#pragma once
#include <QDialog>
#include <string>
#include <vector>

#include "ide/project/project_wizard_list.h"

class QTreeWidget;
class QLabel;
class QCheckBox;

namespace nwb::qt {

class NrProjectWizard : public QDialog {
public:
    explicit NrProjectWizard(UiServices& ui, QWidget* parent = nullptr);
    // Fills the entry list from the settings file (the compiler name is not used).
    void LoadTemplate(const std::string& file, const std::string& installDir);
    // Empties `list`, then one entry per selected file, in entry order.
    void GetSelectedFiles(std::vector<TFILELIST>& list) const;
    bool AddIncludePath() const { return addIncludePath_; }
    bool SetLinkerSettings() const { return setLinkerSettings_; }
    const std::vector<TWIZARDLIST>& Entries() const { return entries_; }
    QTreeWidget* List() const { return list_; }
    void OnOK();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Populate();
    void ItemChanged();

    UiServices& ui_;
    std::vector<TWIZARDLIST> entries_;
    QTreeWidget* list_;
    QLabel* description_;
    QCheckBox* includePath_;
    QCheckBox* linkerSettings_;
    bool addIncludePath_ = true;
    bool setLinkerSettings_ = true;
};

}  // namespace nwb::qt
