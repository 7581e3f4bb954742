// A lost link in words: the one message that tells it, and the exception a command ends with
// when its link was found lost. The loss is told once, by the session's report of it (the
// group's OnLinkLost); whoever catches that exception shows nothing more. So with a cancelled
// download, told once in the Debug pane.
#pragma once
#include <string>

#include "ide/debug/connection/comm.h"
#include "ide/project/error.h"

namespace nwb {

class UiServices;

// "The connection to the target was lost." and why.
std::string LinkLostText(targetconn::LinkLoss why);
// The exception of a command whose link was found lost.
NrErrorHandling LinkLostError();
bool IsLinkLostError(const NrErrorHandling& e);
// The exception of a download the user cancelled, told in the Debug pane as it ended.
NrErrorHandling DownloadCancelledError();
// True for the exceptions told already where they arose: a lost link's, a cancelled download's.
bool IsToldError(const NrErrorHandling& e);
// The exception of a target command refused because a command of the same thread already waits
// for the target (this one was started from inside that wait): nothing went wrong on the link and
// nothing is told.
class TargetInUseError : public NrErrorHandling {
public:
    TargetInUseError();
};
// Shows the exception's text in an error box, unless it was told already or is a refusal's.
void ShowCommandError(UiServices& ui, const NrErrorHandling& e);

}  // namespace nwb
