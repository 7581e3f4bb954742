/*
 * Collects failed settings writes in a pending list until Say shows them in one warning and moves
 * them to the list of failures already said.
 */
#include "ide/shell/settings_write_failures.h"

#include <algorithm>

#include "ide/project/ui_services.h"

namespace nwb {

void SettingsWriteFailures::Add(const std::string& path, const std::string& reason) {
    const auto named = [&path](const Failure& f) { return f.first == path; };
    // Path and reason are compared together, so a known file failing for a new reason is queued
    // again.
    if (std::find(said_.begin(), said_.end(), Failure{path, reason}) != said_.end()) return;
    if (std::none_of(pending_.begin(), pending_.end(), named)) pending_.emplace_back(path, reason);
}

std::string SettingsWriteFailures::Text() const {
    std::string text = kSettingsNotSavedText;
    for (const auto& [path, reason] : pending_) text += "\n" + path + ": " + reason;
    return text;
}

void SettingsWriteFailures::Say(UiServices& ui) {
    if (Empty()) return;
    ui.MessageBox(Text(), MsgIcon::Warning, MsgButtons::Ok);
    said_.insert(said_.end(), pending_.begin(), pending_.end());
    pending_.clear();
}

}  // namespace nwb
