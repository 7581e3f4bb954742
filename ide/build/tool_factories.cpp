#include "ide/build/tool_factories.h"

#include "ide/build/compiler_driver.h"
#include "ide/build/processor_linkers.h"
#include "ide/build/toolchain_paths.h"
#include "ide/build/xtensa_compiler.h"
#include "ide/build/xtensa_linker.h"
#include "ide/debug/processor_debuggers.h"
#include "ide/debug/xtensa_debugger.h"

namespace nwb {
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

std::unique_ptr<NrCommonCompiler> NrBuildTools::MakeCompiler(const TARGETINFO& target) {
    m_toolchainFolder.clear();
    std::unique_ptr<NrCommonCompiler> compiler;
    if (target.groupId == kToolFamilyNorvane) {
        if (m_machine) m_toolchainFolder = GetToolchainPath(*m_machine, target.compilerLibrary);
        m_mmuTracingOffered = 0;
        m_mmuTracingOn = 0;
        compiler = m_compilerMaker ? m_compilerMaker(target, m_context) : MakeNorvaneCompiler(target, m_context);
        if (target.familyId == kProcessorOrvoB) m_mmuTracingOffered = 1;
        if (auto* norvane = dynamic_cast<NrNorvaneCompiler*>(compiler.get())) {
            norvane->SetToolchainFolder(m_toolchainFolder);
            // The compiler picks the copy of the settings file itself.
            norvane->ReadSwitchConfig(DeviceIniName(target, std::nullopt));
        }
    } else if (target.groupId == kToolFamilyXtensa) {
        compiler = std::make_unique<NrXtensaCompiler>(m_context);
    }
    // The settings-file choice of the other commands uses the same folder.
    if (m_installFolder) *m_installFolder = m_toolchainFolder;
    return compiler;
}

std::unique_ptr<NrCommonAssembler> NrBuildTools::MakeAssembler(const TARGETINFO& target) {
    switch (target.groupId) {
    case kToolFamilyNorvane: return std::make_unique<NrAssembler>(m_context);
    case kToolFamilyXtensa: return std::make_unique<NrXtensaAssembler>();
    default: return nullptr;
    }
}

std::unique_ptr<NrCommonLinker> NrBuildTools::MakeLinker(const TARGETINFO& target) {
    if (target.groupId == kToolFamilyXtensa) return std::make_unique<NrXtensaLinker>(m_context);
    if (target.groupId != kToolFamilyNorvane) return nullptr;
    switch (target.familyId) {
    case kProcessorVelk: return std::make_unique<NrVelkLinker>(m_context);
    case kProcessorVelkPlus: return std::make_unique<NrVelkPlusLinker>(m_context);
    case kProcessorOrvoB: return std::make_unique<NrOrvoBLinker>(m_context);
    default: return std::make_unique<NrLinker>(m_context);
    }
}

std::unique_ptr<NrCommonArchiver> NrBuildTools::MakeArchiver(const TARGETINFO& target) {
    if (target.groupId != kToolFamilyNorvane) return nullptr;
    return std::make_unique<NrNorvaneArchiver>(m_context);
}

std::unique_ptr<NrCommonDebugger> NrBuildTools::MakeDebugTarget(const TARGETINFO& target) const {
    DebugHost* host = m_debugParts.host;
    if (!host) return nullptr;
    if (target.groupId == kToolFamilyXtensa)
        return m_debugParts.xtensaConnection
                   ? std::make_unique<NrXtensaDebugger>(*host, m_debugParts.xtensaConnection())
                   : nullptr;
    if (target.groupId != kToolFamilyNorvane || !m_debugParts.norvaneConnection) return nullptr;
    return CreateNorvaneDebugger(target.familyId, *host, m_debugParts.norvaneConnection());
}

void NrBuildTools::CreateDebugger(const TARGETINFO& target) {
    DeleteDebugger();
    m_debugger = MakeDebugTarget(target);
    if (m_debugger) m_connection = m_debugger->GetComm();
    if (m_debugParts.targetChanged) m_debugParts.targetChanged(m_debugger.get());
}

void NrBuildTools::DeleteDebugger() {
    // The old target goes first: its connection must not outlive it in the member.
    m_connection = nullptr;
    if (m_debugger && m_debugParts.targetChanged) m_debugParts.targetChanged(nullptr);
    m_debugger.reset();
}

}  // namespace nwb
