// The part of the memory window's frame services that a fake or a benchmark does not act on: no
// fill, no download or upload, no refresh of the other debug windows, no project folder, no files.
// A fake derives from it and gives the target memory it reads and writes; the warnings the window
// would show are kept for the test to read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ide/views/memory_services.h"

namespace nwbtest {

class IdleMemoryServices : public nwb::MemoryServices {
public:
    bool FillTargetMemory(uint16_t, uint32_t, uint32_t, int) override { return false; }
    void DownloadFileToMemory(const nwb::MemoryDownloadRequest&) override {}
    void UploadToHexFile(const nwb::UploadRequest&) override {}
    void UploadToBinaryFile(const nwb::UploadRequest&) override {}
    void RefreshDebugWindows() override {}
    std::string ProjectFolder() override { return {}; }
    std::string UploadExtension() override { return ".hex"; }
    bool FileExists(const std::string&) override { return false; }
    void ShowWarning(const std::string& text) override { warnings.push_back(text); }

    std::vector<std::string> warnings;
};

}  // namespace nwbtest
