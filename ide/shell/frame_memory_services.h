#pragma once
#include "ide/shell/debug_window_frame.h"
#include "ide/views/memory_services.h"

namespace nwb {

class FrameDebugSide;

// What the memory windows ask of the frame: target memory through the debug command group, the
// transfers through the transfer commands, the project folder and output form, messages.
class FrameMemoryServices final : public MemoryServices {
public:
    FrameMemoryServices(DebugWindowFrame& frame, FrameDebugSide& debug) : frame_(frame), debug_(debug) {}
    bool ReadTargetMemory(uint16_t* out, uint32_t address, uint32_t count, int spaceCode) override;
    bool WriteTargetMemory(const uint16_t* in, uint32_t address, uint32_t count, int spaceCode) override;
    bool FillTargetMemory(uint16_t value, uint32_t start, uint32_t end, int writeCode) override;
    void DownloadFileToMemory(const MemoryDownloadRequest& request) override;
    void UploadToHexFile(const UploadRequest& request) override;
    void UploadToBinaryFile(const UploadRequest& request) override;
    void RefreshDebugWindows() override;
    std::string ProjectFolder() override;
    std::string UploadExtension() override;
    bool FileExists(const std::string& path) override;
    void ShowWarning(const std::string& text) override;

private:
    DebugWindowFrame& frame_;
    FrameDebugSide& debug_;
};

}  // namespace nwb
