/*
 * Answers the memory windows by forwarding: plain reads and writes go to the debug command group,
 * while fills and file transfers go to the memory part of the transfer commands. Project folder,
 * output form and message boxes come from the frame. It keeps no state beyond the two references.
 */
#include "ide/shell/frame_memory_services.h"

#include <filesystem>

#include "ide/shell/frame_debug_side.h"

namespace nwb {

bool FrameMemoryServices::ReadTargetMemory(uint16_t* out, uint32_t address, uint32_t count, int spaceCode) {
    return debug_.Group().ReadTargetMemory(out, address, count, spaceCode);
}

bool FrameMemoryServices::WriteTargetMemory(const uint16_t* in, uint32_t address, uint32_t count, int spaceCode) {
    return debug_.Group().WriteTargetMemory(in, address, count, spaceCode);
}

bool FrameMemoryServices::FillTargetMemory(uint16_t value, uint32_t start, uint32_t end, int writeCode) {
    return debug_.Transfers().Memory().FillTargetMemory(value, start, end, writeCode);
}

void FrameMemoryServices::DownloadFileToMemory(const MemoryDownloadRequest& request) {
    debug_.Transfers().Memory().DownloadFileToMemory(request);
}

void FrameMemoryServices::UploadToHexFile(const UploadRequest& request) {
    debug_.Transfers().Memory().UploadToHexFile(request);
}

void FrameMemoryServices::UploadToBinaryFile(const UploadRequest& request) {
    debug_.Transfers().Memory().UploadToBinaryFile(request);
}

void FrameMemoryServices::RefreshDebugWindows() { debug_.Windows().RefreshDebugWindows(); }

// The folder is got by making an empty path absolute, so it follows the frame's own path rule.
std::string FrameMemoryServices::ProjectFolder() {
    std::string path;
    frame_.MakeAbsolutePath(path);
    return path;
}

std::string FrameMemoryServices::UploadExtension() {
    constexpr int kIhxOutputFormat = 4;
    // The project is asked only once it is known to be open; without one the answer is ".hex".
    const bool ihx = frame_.IsProjectOpen() && frame_.GetProject().GetTarget().outputFormat == kIhxOutputFormat;
    return ihx ? ".ihx" : ".hex";
}

bool FrameMemoryServices::FileExists(const std::string& path) {
    std::error_code error;
    // With the error code overload a path that cannot be examined answers false instead of
    // throwing; a directory is false too.
    return std::filesystem::is_regular_file(path, error);
}

void FrameMemoryServices::ShowWarning(const std::string& text) {
    frame_.GetUi().MessageBox(text, MsgIcon::Warning, MsgButtons::Ok);
}

}  // namespace nwb
