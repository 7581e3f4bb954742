#include "ide/settings/velk_memory_models.h"

#include <cctype>

namespace nwb {

VelkModel VelkModelOf(std::string_view memoryModel) {
    if (memoryModel.size() != 3 || memoryModel[0] != '-' || std::toupper(static_cast<unsigned char>(memoryModel[1])) != 'M')
        return VelkModel::Unnamed;
    switch (std::toupper(static_cast<unsigned char>(memoryModel[2]))) {
    case 'S': return VelkModel::Small;
    case 'L': return VelkModel::Large;
    default: return VelkModel::Unnamed;
    }
}

VelkFrames VelkFramesOf(const std::function<bool(const std::string&)>& hasSwitch) {
    VelkFrames f;
    for (const char* model : kVelkModelSwitches)
        if (VelkModelOf(model) == VelkModel::Small && hasSwitch(model)) f.registerFile = true;
    f.staticFrames = f.registerFile && hasSwitch(kVelkStaticFrameSwitch);
    return f;
}

}  // namespace nwb
