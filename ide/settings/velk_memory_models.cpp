/*
 * Reduces a C switch list to one effective memory model and derives from it where frames lie.
 * VelkModelSwitch makes the choice; the frame query, the record and the compile's switches all go
 * through it, so they agree.
 */
#include "ide/settings/velk_memory_models.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace nwb {

namespace {

// The order a list holding more than one model is read in: the small models first.
constexpr const char* kModelReadingOrder[] = {"-Ms", "-MS", "-Ml", "-ML"};

// The returned function refers to `list` without copying it, so it must not outlive the list.
HasSwitch holdsIn(const std::vector<std::string>& list) {
    return [&list](const std::string& s) { return std::find(list.begin(), list.end(), s) != list.end(); };
}

}  // namespace

VelkModel VelkModelOf(std::string_view memoryModel) {
    if (memoryModel.size() != 3 || memoryModel[0] != '-' || std::toupper(static_cast<unsigned char>(memoryModel[1])) != 'M')
        return VelkModel::Unnamed;
    switch (std::toupper(static_cast<unsigned char>(memoryModel[2]))) {
    case 'S': return VelkModel::Small;
    case 'L': return VelkModel::Large;
    default: return VelkModel::Unnamed;
    }
}

bool IsVelkModelSwitch(std::string_view item) {
    return std::any_of(std::begin(kVelkModelSwitches), std::end(kVelkModelSwitches),
                       [item](const char* s) { return item == s; });
}

std::string VelkModelSwitch(const HasSwitch& hasSwitch, bool velkPlus) {
    // The order of this table decides, not that of the list: a list with "-Ml" before "-MS" gives
    // "-MS".
    for (const char* model : kModelReadingOrder) {
        if (!hasSwitch(model)) continue;
        std::string text = model;
        // The letter's case (where constant strings go) is kept.
        if (velkPlus && VelkModelOf(text) == VelkModel::Large) text[2] = text[2] == 'L' ? 'S' : 's';
        return text;
    }
    return kVelkSmallModel;
}

std::string VelkModelSwitch(const std::vector<std::string>& switches, bool velkPlus) {
    return VelkModelSwitch(holdsIn(switches), velkPlus);
}

VelkFrames VelkFramesOf(const HasSwitch& hasSwitch, bool velkPlus) {
    VelkFrames f;
    f.registerFile = VelkModelOf(VelkModelSwitch(hasSwitch, velkPlus)) == VelkModel::Small;
    // A static switch beside a large model has no effect here.
    f.staticFrames = f.registerFile && hasSwitch(kVelkStaticFrameSwitch);
    return f;
}

void SettleVelkModel(VelkCompilerOptions& record, bool velkPlus) {
    const std::string named = record.memoryModel;
    // The lookup compares exactly, so a record holding any other spelling, such as "-mS", ends up
    // with "-Ms".
    record.memoryModel = VelkModelSwitch([&named](const std::string& s) { return s == named; }, velkPlus);
    if (VelkModelOf(record.memoryModel) != VelkModel::Small) record.staticFrame = 0;
}

void SettleVelkCompileSwitches(std::vector<std::string>& switches, const std::vector<std::string>& project,
                               bool velkPlus) {
    const std::string model = VelkModelSwitch(project, velkPlus);
    const bool large = VelkModelOf(model) == VelkModel::Large;
    std::vector<std::string> out;
    bool placed = false;
    // With a project model of "-ML" and no VelkPlus, "-O -Ml -static -ML" becomes "-O -ML": the
    // first model switch marks the place, later ones are dropped, and the static frame goes.
    for (std::string& s : switches) {
        if (IsVelkModelSwitch(s)) {
            if (!std::exchange(placed, true)) out.push_back(model);  // where the list named one
            continue;
        }
        if (large && s == kVelkStaticFrameSwitch) continue;
        out.push_back(std::move(s));
    }
    if (!placed) out.push_back(model);
    switches = std::move(out);
}

void SetVelkModel(std::vector<std::string>& switches, const std::string& model) {
    // The one-element list acts as the project's. Passing false keeps a large model large,
    // whatever the chip.
    SettleVelkCompileSwitches(switches, {model}, false);
}

}  // namespace nwb
