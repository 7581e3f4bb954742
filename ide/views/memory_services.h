// What a memory window asks of the frame: target memory, the fill, download
// and upload transfers, a refresh of the debug windows, the project folder
// and output form, file checks and warnings, and for the code view the
// emulator type and the listing the debug target gives. The frame implements
// it; tests fake it.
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
    // The emulator type of the connection (7: the Xtensa simulator, whose listing comes from
    // DisassembleXtensa instead of the disassembler binding).
    virtual int GetEmulatorType() = 0;
    // The listing rows of the code from `address` on as the Xtensa debug target gives them:
    // address, length, that many of `units` (the `count` code units read from `address` on, at
    // most kDisasmMaxUnits a row) and text. `rows` holds at least 143 records. Answers the rows
    // filled, 0 when the target gives none (another target, not connected).
    virtual int DisassembleXtensa(XT_DISASM* rows, uint32_t address, const uint16_t* units, uint32_t count) = 0;
};

}  // namespace nwb
