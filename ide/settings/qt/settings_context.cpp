/*
 * Shows a linker message, looked up by number, as a warning; silent without `ui`.
 */
#include "ide/settings/qt/settings_context.h"

#include "ide/settings/linker_page_rules.h"

namespace nwb::qt {

void SettingsPageContext::Say(unsigned message) const {
    if (ui) ui->MessageBox(LnkMessageText(message), MsgIcon::Warning, MsgButtons::Ok);
}

}  // namespace nwb::qt
