/*
 * Gathers what the settings pages need from the frame, wraps the project commands and shell
 * dialogs as callbacks, then runs the sheet's window modally. The callbacks capture this runner,
 * so it must live as long as the window can call them.
 */
#include "ide/shell/qt/settings_sheet_runner.h"

#include "ide/settings/qt/settings_sheet_window.h"
#include "ide/shell/project_commands.h"

namespace nwb::qt {

namespace {

// The General page's file browser.
constexpr const char* kBrowseTitle = "Select object/library file";

}  // namespace

int QtSettingsSheetRunner::Run(CSettingsSheet& sheet, const std::string& workspacePath) {
    NrProject& project = frame_.GetProject();
    SettingsPageContext context;
    context.ui = &frame_.GetUi();
    context.projectFolder = project.GetProjectFolder();
    // Walks the linked list of ranges, keeping its order; an empty list leaves spaceNames empty.
    for (const ADDRRANGE* r = project.GetTarget().addressRanges.get(); r; r = r->next.get())
        context.spaceNames.push_back(r->name);
    context.runDialog = runner_;
    context.familyType = frame_.GetChipInfo().FamilyType;
    context.loadDefaultLinkerSettings = [this](bool overlay, bool keep, const std::optional<std::string>& option) {
        return projectCommands_.LoadDefaultLinkerSettings(overlay, keep, option);
    };
    context.browseFolder = [this](const std::string& title, const std::string& start) {
        FolderRequest request;
        request.initialFolder = start;
        request.title = title;
        request.caption = title;
        return dialogs_.BrowseFolder(request);
    };
    context.browseFiles = [this](const std::string& folder) -> std::optional<std::vector<std::string>> {
        FileDialogRequest request;
        request.title = kBrowseTitle;
        request.folder = folder;
        request.filters = {{"Libray Files(*.lib)", "*.lib"}, {"Object(*.o, *.obj)", "*.o;*.obj"},
                           {"All Files(*.*)", "*"}};
        request.defaultExtension = "lib";
        request.multiSelect = true;
        const auto result = dialogs_.ShowFileDialog(request);
        // File names start at index 1 of picked, so fewer than two entries means no file was
        // chosen and counts as a cancel.
        if (!result || result->picked.size() < 2) return std::nullopt;
        std::vector<std::string> paths;
        const std::string& chosenFolder = result->Folder();
        // Adds a slash only where one is needed: "/p/lib" and "a.lib" give "/p/lib/a.lib", "/"
        // gives "/a.lib", and an empty folder leaves the name bare.
        const std::string prefix = chosenFolder.empty() || chosenFolder.back() == '/' ? chosenFolder : chosenFolder + "/";
        for (std::size_t i = 1; i < result->picked.size(); ++i) paths.push_back(prefix + result->picked[i]);
        return paths;
    };
    SettingsSheetWindow window(sheet, workspacePath, std::move(context), parent_);
    // The same runner serves this window and, through the context, the pages' inner dialogs.
    const int result = RunModal(runner_, window);
    // Every result other than kResultOk is reported as kCancel.
    return result == platform::ui::PropertySheet::kResultOk ? kOk : kCancel;
}

}  // namespace nwb::qt
