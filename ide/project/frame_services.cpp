/*
 * Keeps the frame's state in plain members and answers the project's questions from it. The chip
 * record changes when TargetChanged reads a target through the database, while the start-up
 * registers and breakpoints change through their setters. GetStartupValues and SetStartupValues
 * work through the FrameServices interface alone, so they move the whole start-up record in or out
 * of any frame.
 */
#include "ide/project/frame_services.h"

#include <algorithm>
#include <cctype>

#include "ide/project/mcu_database.h"
#include "ide/project/project_paths.h"

namespace nwb {

bool PlainFrameServices::IsKnownFileType(const std::string& path) const {
    std::string extension = ppath::Extension(path);
    // Only the path's extension is lowered, so the entries of webFileTypes must be in lower case.
    // The unsigned char parameter keeps tolower defined for bytes above 7Fh.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return !extension.empty() &&
           std::find(webFileTypes.begin(), webFileTypes.end(), extension) != webFileTypes.end();
}

void PlainFrameServices::TargetChanged(const TARGETINFO& target) {
    // Without a database the chip record stays as its holder set it.
    if (!database_) return;
    chip = CHIPINFO{};
    try {
        database_->GetChipInfo(chip, target.chipId, target.familyName);
    } catch (...) {
        // The chip record stays empty; the project reads on without start-up settings.
        chip = CHIPINFO{};
    }
}

void PlainFrameServices::SetPcStackSettings(uint32_t pcValue, uint32_t stackValue, uint32_t splValue) {
    startup.pc = pcValue;
    startup.stack = stackValue;
    startup.spl = splValue;
}

void PlainFrameServices::GetPcStackSettings(uint32_t& pcOut, uint32_t& stackOut, uint32_t& splOut) const {
    pcOut = startup.pc;
    stackOut = startup.stack;
    splOut = startup.spl;
}

void PlainFrameServices::SetOrvoNMemorySettings(uint8_t ramCtrl, uint8_t page, uint8_t adl) {
    startup.ramCtrl1 = ramCtrl;
    startup.pageMap = page;
    startup.adlMode = adl;
}

void PlainFrameServices::GetOrvoNMemorySettings(uint8_t& ramCtrl, uint8_t& page, uint8_t& adl) const {
    ramCtrl = startup.ramCtrl1;
    page = startup.pageMap;
    adl = startup.adlMode;
}

StartupValues GetStartupValues(const FrameServices& frame) {
    StartupValues v;
    frame.GetPcStackSettings(v.pc, v.stack, v.spl);
    v.orvoBT = frame.GetOrvoBTInitialSettings();
    v.chipSelects = frame.GetOrvoNChipSelects();
    frame.GetOrvoNMemorySettings(v.ramCtrl1, v.pageMap, v.adlMode);
    return v;
}

void SetStartupValues(FrameServices& frame, const StartupValues& v) {
    frame.SetPcStackSettings(v.pc, v.stack, v.spl);
    frame.SetOrvoBTInitialSettings(v.orvoBT);
    frame.SetOrvoNChipSelects(v.chipSelects);
    frame.SetOrvoNMemorySettings(v.ramCtrl1, v.pageMap, v.adlMode);
}

// A line already marked in the file is refused whatever its address, but a deleted entry does not
// block it: the new breakpoint is appended and the deleted one stays in the chain. The file's
// entry is made on its first breakpoint.
bool PlainFrameServices::AddBreakpoint(const std::string& file, int32_t line, uint32_t address, bool) {
    auto it = std::find_if(breakpointFiles.begin(), breakpointFiles.end(),
                           [&](const FrameBreakpointFile& f) { return f.name == file; });
    if (it == breakpointFiles.end()) it = breakpointFiles.insert(breakpointFiles.end(), FrameBreakpointFile{file, {}});
    for (const auto& b : it->breakpoints)
        if (b.line == line && b.state != FrameBreakpoint::kDeleted) return false;
    it->breakpoints.push_back({line, address, 0});
    return true;
}

// Names pair with entries by position, so the list must follow the order GetBreakpointFiles gave.
// With three names for two files the third is ignored; with fewer names the remaining files keep
// theirs.
void PlainFrameServices::RenameBreakpointFiles(const std::vector<std::string>& names) {
    for (size_t i = 0; i < names.size() && i < breakpointFiles.size(); ++i) breakpointFiles[i].name = names[i];
}

}  // namespace nwb
