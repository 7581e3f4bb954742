// What a memory window asks of the frame: target memory, the fill, download
// and upload transfers, a refresh of the debug windows, the project folder
// and output form, file checks and warnings. The frame implements it; tests
// fake it.
#pragma once

#include <string>

#include "ide/debug/commands/disassembly.h"
#include "ide/debug/commands/memory_transfer.h"
#include "ide/views/cache_mem.h"

namespace nwb {

// What the dump asks of the frame beyond target memory.
class MemoryServices : public TargetMemory {
public:
    // True when the fill completed.
    virtual bool FillTargetMemory(uint16_t value, uint32_t start, uint32_t end, int writeCode) = 0;
    virtual void DownloadFileToMemory(const MemoryDownloadRequest& request) = 0;
    virtual void UploadToHexFile(const UploadRequest& request) = 0;
    virtual void UploadToBinaryFile(const UploadRequest& request) = 0;
    virtual void RefreshDebugWindows() = 0;
    // The project folder with a trailing separator ("" without a project).
    virtual std::string ProjectFolder() = 0;
    // ".ihx" when the project's output format is that one, else ".hex".
    virtual std::string UploadExtension() = 0;
    virtual bool FileExists(const std::string& path) = 0;
    // A message box with a warning icon and an OK button.
    virtual void ShowWarning(const std::string& text) = 0;
};

}  // namespace nwb
