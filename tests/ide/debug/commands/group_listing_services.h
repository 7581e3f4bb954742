// What a listing reads and asks through the debug command group, as the frame's services do:
// the memory itself for the dump, the program's code where the target places it for the listing;
// and a listing window set up over a session through them.
#pragma once
#include <string>
#include <vector>

#include "../../views/listing_host_fake.h"
#include "common/idle_memory_services.h"
#include "ide/debug/commands/debug_commands.h"
#include "ide/debug/commands/disassembly.h"
#include "ide/views/code_mem_mask.h"

namespace cmdtest {

// The dump's memory read and written through the debug command group; the rest of the frame's
// services idle.
class GroupMemory : public nwbtest::IdleMemoryServices {
public:
    explicit GroupMemory(nwb::NrDebugCommands& group) : commands_(group) {}
    bool ReadTargetMemory(uint16_t* out, uint32_t address, uint32_t count, int code) override {
        return commands_.ReadTargetMemory(out, address, count, code);
    }
    bool WriteTargetMemory(const uint16_t* in, uint32_t address, uint32_t count, int code) override {
        return commands_.WriteTargetMemory(in, address, count, code);
    }

protected:
    // Not group_: a benchmark's rig is also the command tests' fixture, whose group that is.
    nwb::NrDebugCommands& commands_;
};

// What the listing reads and asks through the debug command group.
class GroupServices : public GroupMemory, public nwb::DisassemblyServices {
public:
    explicit GroupServices(nwb::NrDebugCommands& group) : GroupMemory(group) {}
    uint32_t ReadPC() override { return commands_.ReadPC(); }
    bool IsDebugging() override { return commands_.Session().IsSessionOpen(); }
    int GetEmulatorType() override { return commands_.GetEmulatorType(); }
    int DisassembleXtensa(std::vector<nwb::DisassemblyLine>&, uint32_t, const uint16_t*, uint32_t) override {
        return 0;
    }
    // The program's code as the frame's services read it: where the target places it.
    nwb::TargetMemory& ProgramCode() override { return code_; }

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
    ProgramCodeOf code_{commands_};
};

// A listing window of `rows` rows over the session, decoded by a module and read through the group.
struct GroupListing {
    GroupListing(nwb::NrDebugCommands& group, int rows) : services(group) {
        host.rows = rows;
        host.listing = &listing;
    }
    // The module `name` from `folder`, in the long address mode or not; 1 when it loaded.
    int Load(const std::string& folder, const std::string& name, int longAddressMode) {
        binding.SetProgramFolder(folder);
        binding.SetLibraryName(name);
        binding.SetLongAddressMode(longAddressMode);
        return binding.Load();
    }
    // The lines of `size` addresses from `start`, read from the stopped target.
    void List(uint32_t start, uint32_t size) {
        listing.SetRangeStart(start);
        listing.SetRangeSize(size);
        listing.SetDisassembly(&binding);
        listing.SetOffline(false);
        listing.RefreshListing();
    }

    nwb::NrDisassembly binding;
    GroupServices services;
    nwbtest::ListingHost host;
    nwb::MaskModel model{host};
    nwb::NrCodeMemMask listing{model, host, services, services};
};

}  // namespace cmdtest
