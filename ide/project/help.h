// Help: no help file comes with the IDE, so every help command and every
// Help button tells that it is not found, and nothing else happens.
#pragma once
#include "ide/project/ui_services.h"

namespace nwb {

inline constexpr const char* kHelpFileNotFound = "The help file of NWB cannot be found.";

inline void ShowHelpNotFound(UiServices& ui) { ui.MessageBox(kHelpFileNotFound, MsgIcon::Warning, MsgButtons::Ok); }

}  // namespace nwb
