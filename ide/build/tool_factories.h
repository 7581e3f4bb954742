// The frame's five factories: the compiler, assembler, linker, librarian and
// debug target that fit the project's target record, chosen by its tool
// family (group id) and processor code (family id).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "ide/build/archiver_driver.h"
#include "ide/build/assembler_driver.h"
#include "ide/build/build_context.h"
#include "ide/build/linker_driver.h"
#include "ide/debug/common_debugger.h"
#include "ide/project/machine_profile.h"
#include "ide/project/tool_drivers.h"

namespace nwb {

class DebugHost;

inline constexpr int32_t kToolFamilyNorvane = 1;
inline constexpr int32_t kToolFamilyXtensa = 2;

// What a debug target is made with: the debug commands' host and the
// connections of the two tool families. Without a host no target is made.
// `targetChanged` hears of every new target (null: none) and of its end.
struct DebugTargetParts {
    DebugHost* host = nullptr;
    std::function<std::unique_ptr<NrPandexComm>()> norvaneConnection;
    std::function<std::unique_ptr<NrXtensaComm>()> xtensaConnection;
    std::function<void(NrCommonDebugger*)> targetChanged;
};

// The maker's C compiler driver for the target's processor code (none for an unknown code).
std::unique_ptr<NrCommonCompiler> MakeNorvaneCompiler(const TARGETINFO& target, const BuildContext& context);

class NrBuildTools : public ToolDrivers {
public:
    // Makes the maker's compiler for a target (tool family 1); the default
    // chooses by processor code. The build threads' tests script their own.
    using CompilerMaker = std::function<std::unique_ptr<NrCommonCompiler>(const TARGETINFO&, const BuildContext&)>;

    explicit NrBuildTools(const BuildContext& context) : context_(context) {}
    void SetCompilerMaker(CompilerMaker maker) { compilerMaker_ = std::move(maker); }

    void SetDebugTargetParts(DebugTargetParts parts) { debugParts_ = std::move(parts); }
    // Where the compiler factory looks for the installed tool chain (the
    // machine part of the settings), and the frame's install folder, which it
    // keeps equal to the current target's tool-chain folder. Either may be null.
    void SetToolchainSource(const MachineProfile* machine, std::string* installFolder) {
        machine_ = machine;
        installFolder_ = installFolder;
    }
    // The one creator of the program's debug target.
    void CreateDebugger(const TARGETINFO& target) override;
    void DeleteDebugger();

    // The drivers as the build threads use them (null when the target has none).
    NrCommonCompiler* Compiler() const { return GetCompiler(); }
    NrAssembler* Assembler() const { return dynamic_cast<NrAssembler*>(GetAssembler()); }
    NrLinker* Linker() const { return dynamic_cast<NrLinker*>(GetLinker()); }
    NrNorvaneArchiver* Archiver() const { return dynamic_cast<NrNorvaneArchiver*>(GetArchiver()); }
    // The assembler and linker as a build runs them, whatever the tool family.
    BuildAssembler* AssemblerDriver() const { return dynamic_cast<BuildAssembler*>(GetAssembler()); }
    BuildLinker* LinkerDriver() const { return dynamic_cast<BuildLinker*>(GetLinker()); }
    NrCommonDebugger* Debugger() const { return debugger_.get(); }
    // The debug target's connection; null without a target.
    NrCommonComm* Connection() const { return connection_; }

    // The settings sheet's questions.
    ToolSettingsPages* AssemblerPages() const override { return Assembler(); }
    ToolSettingsPages* LinkerPages() const override { return LinkerDriver(); }
    ToolSettingsPages* ArchiverPages() const override { return Archiver(); }
    void SetLinkerAddressMap(AddressMapSource source) override;

    // What the compiler factory sets besides the compiler.
    const std::string& ToolchainFolder() const { return toolchainFolder_; }
    int MmuTracingOffered() const { return mmuTracingOffered_; }
    int MmuTracingOn() const { return mmuTracingOn_; }

protected:
    std::unique_ptr<NrCommonCompiler> MakeCompiler(const TARGETINFO& target) override;
    std::unique_ptr<NrCommonAssembler> MakeAssembler(const TARGETINFO& target) override;
    std::unique_ptr<NrCommonLinker> MakeLinker(const TARGETINFO& target) override;
    std::unique_ptr<NrCommonArchiver> MakeArchiver(const TARGETINFO& target) override;
    const BuildContext& context_;

private:
    std::unique_ptr<NrCommonDebugger> MakeDebugTarget(const TARGETINFO& target) const;

    CompilerMaker compilerMaker_;
    DebugTargetParts debugParts_;
    const MachineProfile* machine_ = nullptr;
    std::string* installFolder_ = nullptr;
    std::unique_ptr<NrCommonDebugger> debugger_;
    NrCommonComm* connection_ = nullptr;
    std::string toolchainFolder_;
    int mmuTracingOffered_ = 0;
    int mmuTracingOn_ = 0;
};

}  // namespace nwb
