// The device drivers page: the drivers (name and handler) with their
// context menu, and the additional libraries the project links.
#pragma once
#include <QTreeWidget>
#include <string>
#include <vector>

#include "kernelgen/device_file.h"
#include "platform/ui/property_sheet.h"

class QMenu;
class QPushButton;

namespace kernelgen::qt {

// The drivers list, with its context menu (menu 5102).
class NrDriverListCtrl : public QTreeWidget {
public:
    explicit NrDriverListCtrl(QWidget* parent = nullptr);
    QMenu* Menu() const { return menu_; }
    // The menu's items enabled for the list as it stands.
    void UpdateMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QMenu* menu_;
};

class NrDeviceDriversPage : public platform::ui::PropertyPage {
public:
    explicit NrDeviceDriversPage(bool wizard, QWidget* parent = nullptr);
    // Before the sheet opens: the drivers, and the caller's libraries appended.
    void SetData(const std::vector<std::string>& libraries, const DriverList& drivers);
    // The rows of both lists, in row order.
    void GetData(std::vector<std::string>& libraries, DriverList& drivers) const;
    size_t GetDriverCount() const;

    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnDeleteAll();
    void OnAddLibrary();
    void OnDeleteLibrary();
    void OnDeleteAllLibraries();

private:
    void UpdateButtons();
    void FitLibraryColumn();
    std::vector<std::string> Names() const;
    void AddLibraryRows(const std::vector<std::string>& libraries);

    NrDriverListCtrl* drivers_;
    QTreeWidget* libraries_;
    QPushButton *add_, *edit_, *delete_, *deleteAll_;
    QPushButton *addLibrary_, *deleteLibrary_, *deleteAllLibraries_;
};

}  // namespace kernelgen::qt
