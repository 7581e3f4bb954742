/*
 * Chooses a target's tool drivers by its tool family first and, for the Norvane family, by its
 * processor code where the drivers differ; a combination without a driver gives null. Making the
 * compiler also refreshes shared state: the tool-chain folder, the frame's copy of it and the MMU
 * tracing flags. The debug target has its own path, in which the old one is ended before the new
 * one is made, and the listener hears of both steps. The address map is hung on the linker that
 * exists at the time of the call.
 */
#include "ide/build/tool_factories.h"

#include "ide/build/compiler_driver.h"
#include "ide/build/processor_linkers.h"
#include "ide/build/toolchain_paths.h"
#include "ide/build/xtensa_compiler.h"
#include "ide/build/xtensa_linker.h"
#include "ide/debug/processor_debuggers.h"
#include "ide/debug/xtensa_debugger.h"

namespace nwb {
// Velk and Velk Plus share one driver class and differ in the variant number passed to it, 0 or 1.
// An unknown code gives null, which MakeCompiler passes on.
std::unique_ptr<NrCommonCompiler> MakeNorvaneCompiler(const TARGETINFO& target, const BuildContext& context) {
    constexpr int kVelkVariant = 0;
    constexpr int kVelkPlusVariant = 1;
    switch (target.familyId) {
    case kProcessorVelk: return std::make_unique<NrNorvaneCompilerVelk>(context, kVelkVariant);
    case kProcessorVelkPlus: return std::make_unique<NrNorvaneCompilerVelk>(context, kVelkPlusVariant);
    case kProcessorDalenA: return std::make_unique<NrNorvaneCompilerDalenA>(context);
    case kProcessorOrvoB: return std::make_unique<NORVANE_::NrNorvaneCompilerOrvoB>(context);
    case kProcessorOrvoD: return std::make_unique<NrNorvaneCompilerOrvoD>(context);
    case kProcessorOrvoN: return std::make_unique<NrNorvaneCompilerORVON>(context);
    default: return nullptr;
    }
}

// The folder is emptied first, so a target of another family, or a missing machine profile, leaves
// no folder of the previous target behind, here or in the frame's copy.
std::unique_ptr<NrCommonCompiler> NrBuildTools::MakeCompiler(const TARGETINFO& target) {
    toolchainFolder_.clear();
    std::unique_ptr<NrCommonCompiler> compiler;
    if (target.groupId == kToolFamilyNorvane) {
        if (machine_) toolchainFolder_ = GetToolchainPath(*machine_, target.compilerLibrary);
        mmuTracingOffered_ = 0;
        mmuTracingOn_ = 0;
        compiler = compilerMaker_ ? compilerMaker_(target, context_) : MakeNorvaneCompiler(target, context_);
        // This depends on the processor code alone, so it holds for a compiler from a scripted
        // maker too.
        if (target.familyId == kProcessorOrvoB) mmuTracingOffered_ = 1;
        // The cast gives null both for no compiler and for a scripted one of another class;
        // neither is configured.
        if (auto* norvane = dynamic_cast<NrNorvaneCompiler*>(compiler.get())) {
            // No memory model is known at this point, so DeviceIniName gives a Velk target the
            // small-model name, with "s" before the extension.
            norvane->SetToolchainFolder(toolchainFolder_);
            // The compiler picks the copy of the settings file itself.
            norvane->ReadSwitchConfig(DeviceIniName(target, std::nullopt));
        }
    } else if (target.groupId == kToolFamilyXtensa) {
        compiler = std::make_unique<NrXtensaCompiler>(context_);
    }
    // The settings-file choice of the other commands uses the same folder.
    if (installFolder_) *installFolder_ = toolchainFolder_;
    return compiler;
}

std::unique_ptr<NrCommonAssembler> NrBuildTools::MakeAssembler(const TARGETINFO& target) {
    switch (target.groupId) {
    case kToolFamilyNorvane: return std::make_unique<NrAssembler>(context_);
    case kToolFamilyXtensa: return std::make_unique<NrXtensaAssembler>();
    default: return nullptr;
    }
}

// The Xtensa family is settled before the processor code is looked at. A Norvane code without a
// case of its own still gets the general NrLinker, whereas MakeNorvaneCompiler answers an unknown
// code with null.
std::unique_ptr<NrCommonLinker> NrBuildTools::MakeLinker(const TARGETINFO& target) {
    if (target.groupId == kToolFamilyXtensa) return std::make_unique<NrXtensaLinker>(context_);
    if (target.groupId != kToolFamilyNorvane) return nullptr;
    switch (target.familyId) {
    case kProcessorVelk: return std::make_unique<NrVelkLinker>(context_);
    case kProcessorVelkPlus: return std::make_unique<NrVelkPlusLinker>(context_);
    case kProcessorOrvoB: return std::make_unique<NrOrvoBLinker>(context_);
    default: return std::make_unique<NrLinker>(context_);
    }
}

std::unique_ptr<NrCommonArchiver> NrBuildTools::MakeArchiver(const TARGETINFO& target) {
    if (target.groupId != kToolFamilyNorvane) return nullptr;
    return std::make_unique<NrNorvaneArchiver>(context_);
}

// Makes a target without storing it; CreateDebugger takes ownership. The connection maker is
// called anew each time, and a family whose maker is not set has no debug target.
std::unique_ptr<NrCommonDebugger> NrBuildTools::MakeDebugTarget(const TARGETINFO& target) const {
    DebugHost* host = debugParts_.host;
    if (!host) return nullptr;
    if (target.groupId == kToolFamilyXtensa)
        return debugParts_.xtensaConnection
                   ? std::make_unique<NrXtensaDebugger>(*host, debugParts_.xtensaConnection())
                   : nullptr;
    if (target.groupId != kToolFamilyNorvane || !debugParts_.norvaneConnection) return nullptr;
    return CreateNorvaneDebugger(target.familyId, *host, debugParts_.norvaneConnection());
}

// The old target is deleted before the new one's connection is made, so the two don't overlap. The
// listener may hear null twice: once for the old target's end, once when no new one could be made.
void NrBuildTools::CreateDebugger(const TARGETINFO& target) {
    DeleteDebugger();
    debugger_ = MakeDebugTarget(target);
    if (debugger_) connection_ = debugger_->GetComm();
    if (debugParts_.targetChanged) debugParts_.targetChanged(debugger_.get());
}

void NrBuildTools::DeleteDebugger() {
    // The old target goes first: its connection must not outlive it in the member.
    connection_ = nullptr;
    // The listener is told while the old object still exists, so it can let go of its pointer
    // before the reset. Without a target nothing is reported, which makes a second call harmless.
    if (debugger_ && debugParts_.targetChanged) debugParts_.targetChanged(nullptr);
    debugger_.reset();
}

// Without a linker of class NrLinker the source is dropped, so the linker has to be made before
// this call, and one made later needs a call of its own.
void NrBuildTools::SetLinkerAddressMap(AddressMapSource source) {
    NrLinker* linker = Linker();
    if (!linker) return;
    linker->Pages().memory.defaults = [source = std::move(source)](std::vector<LnkMemoryPage::Row>& rows) {
        TARGETINFO map;
        // A source that has no map leaves the rows as they were; they are cleared after it has
        // answered.
        if (!source(map)) return false;
        rows.clear();
        for (const ADDRRANGE* r = map.addressRanges.get(); r; r = r->next.get())
            rows.push_back({r->name, r->start, r->length});
        return true;
    };
}

}  // namespace nwb
