// The Velk C compiler's memory models, and the one reading of the model and frame choice a
// project's C switch list holds. The case of the model letter only says where constant strings
// go: "-Ms" and "-MS" are both the small model (stack and data in the register file), "-Ml" and
// "-ML" both the large one. The list keeps the model as one of these switches; a list without one
// means the small model, and the VelkPlus, which has small models only, reads a large one as the
// small one of the same case. The settings page, the compile's switches, the settings file's
// choice and the debug targets all read it here, so that each means the same model.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ide/settings/compiler_options.h"

namespace nwb {

enum class VelkModel { Unnamed, Small, Large };

// The model a memory-model switch names, without regard to case; Unnamed for any other text.
VelkModel VelkModelOf(std::string_view memoryModel);

// The model switches, each spelling the settings page writes.
inline constexpr const char* kVelkModelSwitches[] = {"-Ml", "-ML", "-Ms", "-MS"};
inline constexpr const char* kVelkSmallModel = "-Ms";
inline constexpr const char* kVelkStaticFrameSwitch = "-static";

// One of the four model switches exactly.
bool IsVelkModelSwitch(std::string_view item);

using HasSwitch = std::function<bool(const std::string&)>;

// The model switch a C switch list means (`hasSwitch` tells whether the list holds a switch): the
// one it holds (a small one before a large one), else the small "-Ms"; on the VelkPlus a large
// one's small twin.
std::string VelkModelSwitch(const HasSwitch& hasSwitch, bool velkPlus);
std::string VelkModelSwitch(const std::vector<std::string>& switches, bool velkPlus);

struct VelkFrames {
    bool registerFile = false;  // a small model: frames in the register file, else in data memory
    bool staticFrames = false;  // parameters and locals at symbols named after the function
};

// Where the frames of a build lie by its C switch list. Static frames come with a small model only
// (the page offers them with no other).
VelkFrames VelkFramesOf(const HasSwitch& hasSwitch, bool velkPlus);

// The record's model and frame choice as its chip reads them: the model named, the static frame
// off with a large one.
void SettleVelkModel(VelkCompilerOptions& record, bool velkPlus);

// The switches one compile gets: the project's model in place of any model switch of `switches`
// (a file neither adds nor leaves out a model), and no static frame with a large model.
void SettleVelkCompileSwitches(std::vector<std::string>& switches, const std::vector<std::string>& project,
                               bool velkPlus);

// A project's C switch list made of `model` (one of the model switches): it takes the place of any
// model switch the list holds, and a large model leaves no static frame.
void SetVelkModel(std::vector<std::string>& switches, const std::string& model);

}  // namespace nwb
