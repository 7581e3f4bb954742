// The Velk C compiler's memory models, and where a build's frames lie by its C options. The
// case of the model letter only says where constant strings go: "-Ms" and "-MS" are both the
// small model (stack and data in the register file), "-Ml" and "-ML" both the large one. The
// settings page, the settings file's choice and the debug targets all ask here.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace nwb {

enum class VelkModel { Unnamed, Small, Large };

// The model a memory-model switch names, without regard to case; Unnamed for any other text.
VelkModel VelkModelOf(std::string_view memoryModel);

// The model switches, each spelling the settings page writes.
inline constexpr const char* kVelkModelSwitches[] = {"-Ml", "-ML", "-Ms", "-MS"};
inline constexpr const char* kVelkStaticFrameSwitch = "-static";

struct VelkFrames {
    bool registerFile = false;  // a small model: frames in the register file, else in data memory
    bool staticFrames = false;  // parameters and locals at symbols named after the function
};

// Where the frames of a build lie; `hasSwitch` tells whether its C option list holds a switch.
// Static frames come with a small model only (the page offers them with no other).
VelkFrames VelkFramesOf(const std::function<bool(const std::string&)>& hasSwitch);

}  // namespace nwb
