/*
 * Builds the texts and exceptions for a lost link, a cancelled download and a refused command, and
 * decides which of them still need an error box. The first two exceptions are recognised by their
 * string id, the refusal by its type.
 */
#include "ide/debug/commands/link_lost.h"

#include "ide/project/ui_services.h"
#include "ide/res/strings.h"

namespace nwb {

namespace {
struct LossText {
    targetconn::LinkLoss why;
    unsigned id;
};
constexpr LossText kLossTexts[] = {
    {targetconn::LinkLoss::kProcessEnded, res::IDS_LINK_LOST_PROCESS_ENDED},
    {targetconn::LinkLoss::kNoAnswer, res::IDS_LINK_LOST_NO_ANSWER},
    {targetconn::LinkLoss::kClosed, res::IDS_LINK_LOST_CLOSED},
    {targetconn::LinkLoss::kOutOfStep, res::IDS_LINK_LOST_OUT_OF_STEP},
};
}  // namespace

// A reason without a row in kLossTexts, such as kNone, yields the general sentence alone.
std::string LinkLostText(targetconn::LinkLoss why) {
    std::string text = res::LoadString(res::IDS_LINK_LOST);
    for (const LossText& row : kLossTexts)
        if (row.why == why) {
            // Two appends: a literal joined to a string first makes GCC 12 warn of an overlap
            // that cannot happen.
            text += ' ';
            text += res::LoadString(row.id);
        }
    return text;
}

NrErrorHandling LinkLostError() { return NrErrorHandling(res::IDS_LINK_LOST); }

// Compares only the code, so the test still holds for a copy of the exception.
bool IsLinkLostError(const NrErrorHandling& e) { return e.GetCode() == static_cast<int32_t>(res::IDS_LINK_LOST); }

NrErrorHandling DownloadCancelledError() { return NrErrorHandling(res::IDS_DOWNLOAD_CANCELLED); }

bool IsToldError(const NrErrorHandling& e) {
    return IsLinkLostError(e) || e.GetCode() == static_cast<int32_t>(res::IDS_DOWNLOAD_CANCELLED);
}

TargetInUseError::TargetInUseError() : NrErrorHandling(res::IDS_ERR_SEND_COMMAND) {}

void ShowCommandError(UiServices& ui, const NrErrorHandling& e) {
    // The refusal must arrive by reference: copied into a plain NrErrorHandling it loses its type,
    // and the box would appear.
    if (IsToldError(e) || dynamic_cast<const TargetInUseError*>(&e) != nullptr) return;
    ui.MessageBox(e.GetErrorText(), MsgIcon::Error, MsgButtons::Ok);
}

}  // namespace nwb
