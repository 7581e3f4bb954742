// The kernel configuration command (View > KivoOsGen) and the call of the
// kernel wizard's library, which New Project also makes: the project's
// configuration header and device file are found, KivoOSGen.so is loaded
// from the program folder and called, and on OK or Finish the returned
// library lists are merged into the project and the linker's library text.
// User-interface thread only.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ide/res/command_group.h"
#include "ide/shell/kernel_command_frame.h"

namespace nwb {

class NrProjectCommands;

inline constexpr const char* kKernelLoadError = "Error loading KivoOSGen.so.";
inline constexpr const char* kKernelEntryError = "Error in invoking function call.";
// The chip's name and the database's own text follow.
inline constexpr const char* kKernelNoTargetData =
    "The kernel cannot be configured for this project: the device database holds no kernel data for the chip ";
inline constexpr const char* kDeviceFileName = "NrDevice.c";
inline constexpr const char* kKernelHeaderName = "NrSysGen.h";

// A library text cut at its commas (a comma in the very first place does
// not count), each entry trimmed; empty entries are dropped but the last.
std::vector<std::string> SplitLibraryList(const std::string& text);
std::string JoinLibraryList(const std::vector<std::string>& entries);
// Removes the old list's entries from the text (the first equal one each),
// replaces the old list by the new one and appends it to the text.
void MergeKernelLibraries(std::string& text, std::vector<std::string>& oldList,
                          const std::vector<std::string>& newList);

// The first of `paths` whose file-name part is `name` (compared without
// case), as it is stored.
std::optional<std::string> FindByFileName(const std::vector<std::string>& paths, const std::string& name);

// Where the wizard's file `name` is: the first of the project's `listed`
// paths with that name, or else the one it writes in the project folder,
// which counts as existing when it is on disk.
struct KernelFile {
    std::string path;
    bool listed = false;
    bool exists = false;
};
KernelFile FindKernelFile(const std::vector<std::string>& listed, const std::string& folder, const std::string& name);

class NrKernelCommands final : public CommandGroup {
public:
    NrKernelCommands(KernelCommandFrame& frame, NrProjectCommands& projectCommands)
        : frame_(frame), projectCommands_(projectCommands) {}
    bool Query(unsigned id, CommandState& state) override;
    bool Run(unsigned id) override;

    void OnConfigureKernel();
    // mode 0: the property sheet over the existing files; nonzero: the
    // wizard. The wizard's answer, or 2 when its library or entry is missing.
    int ConfigureKernel(int mode);

private:
    KernelCommandFrame& frame_;
    NrProjectCommands& projectCommands_;
};

}  // namespace nwb
