// The debug command group's menu texts and beep (its ids are `res::CommandId`).
#pragma once
#include <string>

#include "ide/res/command_group.h"
#include "ide/res/commands.h"

namespace nwb {

// The Connect/Disconnect toggle's texts.
inline constexpr const char* kConnectText = "!Co&nnect";
inline constexpr const char* kDisconnectText = "!Disco&nnect";

// The beep of the run commands' failures (a question's sound).
inline constexpr unsigned kBeepQuestion = 0x20;

}  // namespace nwb
