// What the settings pages and their dialogs need from the program around
// them: message boxes, the project's folder and address spaces, the file
// browser and the runner of their inner dialogs (tests replace it).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ide/project/qt/dialog_util.h"
#include "ide/project/ui_services.h"

namespace nwb::qt {

struct SettingsPageContext {
    UiServices* ui = nullptr;
    std::string projectFolder;
    std::vector<std::string> spaceNames;  // the project's address spaces, in database order
    // The object and library file browser, starting in `folder`: the chosen
    // files' full paths; none on Cancel.
    std::function<std::optional<std::vector<std::string>>(const std::string& folder)> browseFiles;
    // The folder picker with its title, starting in `start` (empty: the picker's
    // own choice): the chosen folder; none on Cancel.
    std::function<std::optional<std::string>(const std::string& title, const std::string& start)> browseFolder;
    int familyType = 0;  // the target family's type in the device database
    // "Set Default" of the compiler pages: the main frame's linker defaults
    // (overlay section or not, keep the libraries, the memory-model option).
    std::function<bool(bool overlay, bool keep, const std::optional<std::string>& option)> loadDefaultLinkerSettings;
    DialogRunner runDialog;

    void Say(unsigned message) const;
};

}  // namespace nwb::qt
