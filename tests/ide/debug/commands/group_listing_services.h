// What a listing reads and asks through the debug command group, as the frame's services do:
// the memory itself for the dump, the program's code where the target places it for the listing.
#pragma once
#include <string>
#include <vector>

#include "ide/debug/commands/debug_commands.h"
#include "ide/views/code_mem_mask.h"
#include "ide/views/memory_services.h"

namespace cmdtest {

// What the listing reads and asks through the debug command group.
class GroupServices final : public nwb::MemoryServices, public nwb::DisassemblyServices {
public:
    explicit GroupServices(nwb::NrDebugCommands& group) : group_(group) {}
    bool ReadTargetMemory(uint16_t* out, uint32_t address, uint32_t count, int code) override {
        return group_.ReadTargetMemory(out, address, count, code);
    }
    bool WriteTargetMemory(const uint16_t* in, uint32_t address, uint32_t count, int code) override {
        return group_.WriteTargetMemory(in, address, count, code);
    }
    bool FillTargetMemory(uint16_t, uint32_t, uint32_t, int) override { return false; }
    void DownloadFileToMemory(const nwb::MemoryDownloadRequest&) override {}
    void UploadToHexFile(const nwb::UploadRequest&) override {}
    void UploadToBinaryFile(const nwb::UploadRequest&) override {}
    void RefreshDebugWindows() override {}
    std::string ProjectFolder() override { return {}; }
    std::string UploadExtension() override { return ".hex"; }
    bool FileExists(const std::string&) override { return false; }
    void ShowWarning(const std::string& text) override { warnings.push_back(text); }
    uint32_t ReadPC() override { return group_.ReadPC(); }
    bool IsDebugging() override { return group_.Session().IsSessionOpen(); }
    int GetEmulatorType() override { return group_.GetEmulatorType(); }
    int DisassembleXtensa(std::vector<nwb::DisassemblyLine>&, uint32_t, const uint16_t*, uint32_t) override {
        return 0;
    }
    // The program's code as the frame's services read it: where the target places it.
    nwb::TargetMemory& ProgramCode() override { return code_; }
    std::vector<std::string> warnings;

private:
    struct ProgramCodeOf final : nwb::TargetMemory {
        explicit ProgramCodeOf(nwb::NrDebugCommands& g) : group(g) {}
        bool ReadTargetMemory(uint16_t* out, uint32_t address, uint32_t count, int code) override {
            return group.ReadProgramMemory(out, address, count, code);
        }
        bool WriteTargetMemory(const uint16_t* in, uint32_t address, uint32_t count, int code) override {
            return group.WriteProgramMemory(in, address, count, code);
        }
        nwb::NrDebugCommands& group;
    };
    nwb::NrDebugCommands& group_;
    ProgramCodeOf code_{group_};
};

}  // namespace cmdtest
