// The project wizard's list of template files: the "[DEF SETTINGS]" blocks of
// a device's settings file, each entry found in the install folder's "Lib" or
// "Sample" subfolder, and the checked entries handed back as TFILELIST.
#pragma once
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "ide/project/project_dialogs.h"
#include "ide/project/ui_services.h"

namespace nwb {

struct TWIZARDLIST {
    std::string fileName;
    std::string description;
    std::string folder;  // install folder + "Lib/" or "Sample/"; empty when in neither
    int32_t selected = 0;
    int32_t kind = TFILELIST::kDefault;
};

inline constexpr const char* kWizardLibFolder = "Lib";
inline constexpr const char* kWizardSampleFolder = "Sample";

// The entries of every "[DEF SETTINGS]" block, in file order, without folders.
std::vector<TWIZARDLIST> ReadDefSettings(std::istream& in);

// LoadTemplate: the entries of `file` with their folders under `installDir`.
// A file that cannot be opened shows "File %s not found!" and gives no entries.
std::vector<TWIZARDLIST> LoadWizardTemplate(const std::string& file, const std::string& installDir, UiServices& ui);

// OK: every entry whose file name equals a checked item's text is selected.
void MarkSelected(std::vector<TWIZARDLIST>& entries, const std::vector<std::string>& checkedNames);

// One TFILELIST per selected entry, in entry order.
std::vector<TFILELIST> SelectedFiles(const std::vector<TWIZARDLIST>& entries);

}  // namespace nwb
