// The state a debug command's update rule answers (the ids are `res::CommandId`).
#pragma once
#include <string>

#include "ide/res/commands.h"

namespace nwb {

struct DebugCommandState {
    bool enabled = false;
    bool checked = false;
    std::string text;  // empty: the menu text stays as it is
};


// The Connect/Disconnect toggle's texts.
inline constexpr const char* kConnectText = "!Co&nnect";
inline constexpr const char* kDisconnectText = "!Disco&nnect";

}  // namespace nwb

namespace nwb {
// The beep of the run commands' failures (a question's sound).
inline constexpr unsigned kBeepQuestion = 0x20;
}  // namespace nwb
