#include "ide/shell/frame_debug_windows.h"

#include "ide/project/families.h"
#include "ide/shell/main_frame.h"
#include "ide/views/window_commands.h"

namespace nwb {
namespace {

// Windows of the Velk expanded register bank.
constexpr uint32_t kSixteenBitSpace = 0x10000;

int HexDigits(uint32_t n) {
    int digits = 1;
    while (n >>= 4) ++digits;
    return digits;
}

}  // namespace

std::string LayoutFilePath(const std::string& workspacePath) {
    const size_t slash = workspacePath.find_last_of('/');
    const size_t dot = workspacePath.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? workspacePath.substr(0, dot) : workspacePath) + ".wsp";
}

void FrameDebugWindows::SetFactory(DebugWindowFactory* factory) {
    if (factory == m_factory) return;
    DestroyDebugWindows();
    m_factory = factory;
}

DebugBar* FrameDebugWindows::Window(int slot) const {
    return slot >= 0 && slot < kDebugWindowCount ? m_bars[static_cast<size_t>(slot)] : nullptr;
}

MemoryWindow* FrameDebugWindows::Memory(int slot) const {
    return slot >= 0 && slot < kMemoryWindowCount ? m_memory[static_cast<size_t>(slot)] : nullptr;
}

CodeListingWindow* FrameDebugWindows::CodeListing() const {
    return dynamic_cast<CodeListingWindow*>(Memory(slot::kDisassembly));
}

RegisterWindow* FrameDebugWindows::Registers(int slot) const { return dynamic_cast<RegisterWindow*>(Window(slot)); }

bool FrameDebugWindows::Visible(const DebugBar* bar) const {
    return bar && m_factory && m_factory->IsWindowVisible(bar);
}

// ---- creation and life ----

void FrameDebugWindows::CreateWindowOfSlot(int slotNumber, SlotVariant variant) {
    const SlotSpec& spec = SlotSpecOf(slotNumber, variant);
    if (!m_factory || spec.kind == WindowKind::None || Window(slotNumber)) return;
    if (!m_factory->Offers(spec.kind)) return;
    DebugBar* bar = nullptr;
    switch (spec.kind) {
        case WindowKind::Memory: {
            MemoryWindow* memory = m_factory->CreateMemoryWindow(spec);
            m_memory[static_cast<size_t>(slotNumber)] = memory;
            // The binding goes to the code view only.
            auto* listing = spec.codeView ? dynamic_cast<CodeListingWindow*>(memory) : nullptr;
            if (listing) listing->SetDisassembly(m_disassembly);
            bar = memory;
            break;
        }
        case WindowKind::Register: bar = m_factory->CreateRegisterWindow(spec); break;
        case WindowKind::Watch: bar = m_watch = m_factory->CreateWatchWindow(spec); break;
        case WindowKind::CSymbolWatch: bar = m_cwatch = m_factory->CreateCSymbolWatchWindow(spec); break;
        case WindowKind::CallStack: bar = m_callStack = m_factory->CreateCallStackWindow(spec); break;
        case WindowKind::None: break;
    }
    if (!bar) {
        if (spec.createFailure) m_host.ShowCreateFailure(spec.createFailure);
        return;
    }
    m_bars[static_cast<size_t>(slotNumber)] = bar;
}

void FrameDebugWindows::RestoreDebugWindows(const DEBUGMENUINFO& menu) {
    for (const int32_t windowId : menu.windowIds) {
        if (const auto choice = SlotOfWindowId(menu.familyType, windowId))
            CreateWindowOfSlot(choice->slot, choice->variant);
    }
    if (menu.familyType == emu::kXtensa) {
        // The code views show one more digit than the program memory's size needs.
        const int digits = HexDigits(m_host.Device().programLength) + 1;
        for (const int s : {slot::kCodeMemory, slot::kDisassembly})
            if (MemoryWindow* memory = Memory(s)) memory->SetAddressWidth(digits);
    }
}

void FrameDebugWindows::DestroyDebugWindows() {
    std::array<DebugBar*, kDebugWindowCount> bars = m_bars;
    // Every pointer is cleared before its window goes.
    m_bars.fill(nullptr);
    m_memory.fill(nullptr);
    m_watch = nullptr;
    m_cwatch = nullptr;
    m_callStack = nullptr;
    if (!m_factory) return;
    for (DebugBar* bar : bars)
        if (bar) m_factory->DestroyWindow(bar);
}

void FrameDebugWindows::SaveDebugWindowVisibility(WindowStates& states) const {
    for (int i = 0; i < kDebugWindowCount; ++i) states[static_cast<size_t>(i)].open = Visible(Window(i)) ? 1 : 0;
}

void FrameDebugWindows::ApplyWindowStates() {
    const WindowStates& states = m_host.States();
    for (int i = 0; i < kDebugWindowCount; ++i)
        if (DebugBar* bar = Window(i)) bar->SetShowInDebug(states[static_cast<size_t>(i)].open != 0);
    if (m_watch) {
        // The window inserts each name at the top: handing it the saved list last name first
        // keeps the order the user saw.
        const std::vector<std::string> names = m_host.WatchNames();
        m_watch->SetSymbolNames({names.rbegin(), names.rend()});
    }
    if (m_cwatch) m_cwatch->SetExpressions(m_host.CWatchLists());
}

void FrameDebugWindows::SaveWindowLayout(const std::string& workspacePath) {
    if (!m_factory || workspacePath.empty() || !m_host.LayoutFileEnabled()) return;
    m_factory->SaveLayout(LayoutFilePath(workspacePath));
}

void FrameDebugWindows::LoadWindowLayout(const std::string& workspacePath) {
    m_host.CopyProjectWindowStates();
    ApplyWindowStates();
    if (!m_factory || !m_host.LayoutFileEnabled()) return;
    // A file the docking layout refuses is ignored.
    m_factory->LoadLayout(LayoutFilePath(workspacePath));
}

// ---- commands ----

bool FrameDebugWindows::OnCommand(unsigned id) {
    const auto command = WindowCommandOf(id);
    if (!command) return false;
    switch (command->kind) {
        case ToggleKind::Memory: ToggleMemoryWindow(command->slot); break;
        case ToggleKind::Bar:
            ToggleDebugBar(command->slot);
            RefreshDebugBar(command->slot);
            break;
        case ToggleKind::BarOnly: ToggleDebugBar(command->slot); break;
        case ToggleKind::ExpandedBank:
            ToggleDebugBar(command->slot);
            RefreshExpandedRegisterWindow();
            break;
        case ToggleKind::Xtensa: ToggleDebugBar(command->slot, false); break;
        case ToggleKind::Watch: ToggleWatchWindow(); break;
        case ToggleKind::CSymbolWatch: ToggleCSymbolWatchWindow(); break;
        case ToggleKind::CallStack: ToggleCallStackWindow(); break;
    }
    return true;
}

bool FrameDebugWindows::QueryCommand(unsigned id, CommandState& state) const {
    const auto command = WindowCommandOf(id);
    if (!command) return false;
    state.enabled = m_host.IsDebugging();
    state.checked = Visible(Window(command->slot));
    return true;
}

bool FrameDebugWindows::ToggleOffline(bool otpMatters) const {
    return !(m_host.IsDebugRun() && m_host.IsHalted() && !(otpMatters && m_host.IsOtpRunning()));
}

void FrameDebugWindows::ToggleMemoryWindow(int slotNumber) {
    MemoryWindow* memory = Memory(slotNumber);
    if (!memory) return;
    memory->SetOffline(!(m_host.IsHalted() && !m_host.IsOtpRunning()));
    m_factory->ShowControlBar(memory, !Visible(memory));
    memory->SetValuesValid(false);
    if (Visible(memory)) memory->RefreshView();
    RefreshMemoryWindows();
    // The disassembly view opens on the PC's line.
    CodeListingWindow* listing = CodeListing();
    if (listing && listing == memory && Visible(memory)) listing->ShowCurrentPcAddress();
}

void FrameDebugWindows::ToggleDebugBar(int slotNumber, bool otpMatters) {
    DebugBar* bar = Window(slotNumber);
    if (!bar) return;
    bar->SetOffline(ToggleOffline(otpMatters));
    m_factory->ShowControlBar(bar, !Visible(bar));
    bar->SetValuesValid(false);
    if (Visible(bar)) bar->Refresh();
}

void FrameDebugWindows::ToggleWatchWindow() {
    if (!m_watch) return;
    m_watch->SetOffline(ToggleOffline(true));
    m_factory->ShowControlBar(m_watch, !Visible(m_watch));
    if (Visible(m_watch)) m_watch->RefreshValues();
}

void FrameDebugWindows::ToggleCSymbolWatchWindow() {
    if (!m_cwatch) return;
    m_factory->ShowControlBar(m_cwatch, !Visible(m_cwatch));
    UpdateCSymbolWatchWindow();
}

void FrameDebugWindows::ToggleCallStackWindow() {
    if (!m_callStack) return;
    if (m_host.IsDebugRun() && m_host.IsHalted() && !m_host.IsOtpRunning()) FillCallStack();
    m_factory->ShowControlBar(m_callStack, !Visible(m_callStack));
}

// ---- refresh ----

namespace {
// The target's frame held for one refresh.
class TargetFrameHold {
public:
    explicit TargetFrameHold(DebugWindowHost& host) : m_host(host) { m_host.HoldTargetFrame(true); }
    ~TargetFrameHold() { m_host.HoldTargetFrame(false); }
    TargetFrameHold(const TargetFrameHold&) = delete;
    TargetFrameHold& operator=(const TargetFrameHold&) = delete;

private:
    DebugWindowHost& m_host;
};
}  // namespace

void FrameDebugWindows::RefreshDebugWindows() {
    if (m_host.IsLineStepping() || !m_host.IsDebugging()) return;
    const TargetFrameHold hold(m_host);
    for (const int s : kStopRefreshBars) RefreshDebugBar(s);
    UpdateCSymbolWatchWindow();
    UpdateCallStackWindow();
    RefreshExpandedRegisterWindow();
    RefreshMemoryWindows();
    RefreshWatchWindow();
    RefreshDebugBar(slot::kOrvoNStandard);
}

void FrameDebugWindows::RefreshAfterValueEdit() {
    const TargetFrameHold hold(m_host);
    for (const int s : kEditRefreshBars) RefreshDebugBar(s);
    RefreshExpandedRegisterWindow();
    UpdateCSymbolWatchWindow();
    RefreshMemoryWindows();
}

void FrameDebugWindows::RefreshDebugBar(int slotNumber) {
    DebugBar* bar = Window(slotNumber);
    if (!Visible(bar)) return;
    bar->Refresh();
    bar->SetValuesValid(true);
}

void FrameDebugWindows::RefreshMemoryWindows() {
    for (MemoryWindow* memory : m_memory) {
        if (!Visible(memory)) continue;
        memory->RefreshView();
        memory->SetValuesValid(true);
    }
}

void FrameDebugWindows::ReloadMemoryWindows() {
    for (MemoryWindow* memory : m_memory)
        if (memory) memory->Reload();
}

void FrameDebugWindows::SetCodeMemoryOnline() {
    if (MemoryWindow* memory = Memory(slot::kCodeMemory)) memory->SetOffline(false);
}

void FrameDebugWindows::SetDisassemblyBinding(NrDisassembly* binding) {
    m_disassembly = binding;
    if (CodeListingWindow* listing = CodeListing()) listing->SetDisassembly(binding);
}

bool FrameDebugWindows::DisassemblyWindow(uint32_t& start, uint32_t& size, bool& visible) const {
    const CodeListingWindow* listing = CodeListing();
    if (!listing) return false;
    start = listing->GetStartAddress();
    size = listing->GetRangeSize();
    visible = Visible(listing);
    return true;
}

void FrameDebugWindows::ShowDisassemblyWindow() {
    if (CodeListing() && !Visible(CodeListing())) ToggleMemoryWindow(slot::kDisassembly);
}

void FrameDebugWindows::ShowPcInDisassembly(uint32_t pc, int mode) {
    if (CodeListingWindow* listing = CodeListing()) listing->ShowCodeAddress(pc, mode != 0);
}

void FrameDebugWindows::RefreshWatchWindow() {
    if (Visible(m_watch)) m_watch->RefreshValues();
}

void FrameDebugWindows::RefreshExpandedRegisterWindow() {
    // The expanded-register window reads its current bank itself when it refreshes.
    RefreshDebugBar(slot::kVelkExpanded);
}

void FrameDebugWindows::FillCallStack() { m_callStack->SetText(m_host.CallStackLines()); }

void FrameDebugWindows::UpdateCallStackWindow() {
    if (Visible(m_callStack)) FillCallStack();
}

void FrameDebugWindows::UpdateCSymbolWatchWindow() {
    if (!Visible(m_cwatch)) return;
    const TargetFrameHold hold(m_host);
    m_cwatch->UpdateValues();
}

// ---- DebugWindows ----

void FrameDebugWindows::ConfigureDebugWindows() {
    const DebugWindowDevice d = m_host.Device();
    const int cellSize = d.addressMode == 1 ? 2 : 4;
    for (MemoryWindow* memory : m_memory) {
        if (!memory) continue;
        memory->SetAddressMode(d.addressMode);
        memory->SetCellSize(cellSize);
    }
    const auto set = [this](int s, std::optional<uint32_t> base, std::optional<uint32_t> length) {
        MemoryWindow* memory = Memory(s);
        if (!memory) return;
        if (length) memory->SetLength(*length);
        if (base) memory->SetBaseAddress(*base);
    };
    set(slot::kCodeMemory, std::nullopt, d.programLength);
    set(slot::kDisassembly, std::nullopt, d.programLength);
    set(slot::kCharGenerator, std::nullopt, d.cgRomSize);
    set(slot::kInternalData, d.scratchStart, d.scratchLength);
    set(slot::kEeprom, d.eepromStart, d.eepromSize);
    set(slot::kExternalData, d.emulatorXDataStart, d.emulatorXDataLength);
    for (const int s : {slot::kDataMemory, slot::kExternalCode}) set(s, d.familyProgramLength, std::nullopt);
    for (const int s : {slot::kDataMemory, slot::kExternalCode}) {
        if (d.xDataLength == 0) {
            set(s, std::nullopt, 0u);
        } else if (d.romless) {
            set(s, 0u, d.xDataLength);
        } else if (d.fixedXStart) {
            set(s, d.xDataStart, d.xDataLength);
        } else {
            // A program memory that fills the 16-bit space leaves no room after it.
            const uint32_t rest = d.programLength >= kSixteenBitSpace ? 0 : kSixteenBitSpace - d.programLength;
            set(s, d.programLength, rest);
        }
    }
    set(slot::kRegisterFile, std::nullopt, d.registerFileLength);
    bool anyRegisters = false;
    for (int s = 0; s < kDebugWindowCount; ++s) anyRegisters = anyRegisters || Registers(s);
    if (!anyRegisters) return;
    const RegisterWindowConfig tables = m_host.RegisterTables();
    for (int s = 0; s < kDebugWindowCount; ++s)
        if (RegisterWindow* window = Registers(s)) window->Configure(tables);
}

// ---- RegisterViews ----

RegisterWindow* FrameDebugWindows::ExternalBankWindow() const {
    for (const int s : {slot::kDspExternal, slot::kInternalIo}) {
        RegisterWindow* window = Registers(s);
        if (!window) continue;
        const RegisterWindowKind kind = window->Model().Kind();
        if (kind == RegisterWindowKind::DalenAExternal || kind == RegisterWindowKind::InternalIo) return window;
    }
    return nullptr;
}

void FrameDebugWindows::KeepRegisterWindowState() {
    for (int s = 0; s < kDebugWindowCount; ++s)
        if (RegisterWindow* window = Registers(s)) window->SaveActiveTab();
}

bool FrameDebugWindows::IsExtRegisterDualBuffered() {
    RegisterWindow* cpu = Registers(slot::kDalenARegisters);
    return cpu && cpu->Model().IsExtRegisterDualBuffered();
}

int FrameDebugWindows::ExternalRegisterBankCount() {
    RegisterWindow* window = ExternalBankWindow();
    return window ? window->Model().ExternalRegisterBankCount() : 0;
}

bool FrameDebugWindows::ExternalRegisterBankRange(int bank, uint32_t& start, uint32_t& size) {
    RegisterWindow* window = ExternalBankWindow();
    return window && window->Model().ExternalRegisterBankRange(bank, start, size);
}

void FrameDebugWindows::RebuildBankTabs() {
    for (int s = 0; s < kDebugWindowCount; ++s)
        if (RegisterWindow* window = Registers(s)) window->RebuildBankTabs();
}

void FrameDebugWindows::ClearDebugWindowValues() {
    for (DebugBar* bar : m_bars)
        if (bar) bar->ClearValues();
}

void FrameDebugWindows::SetDebugWindowsOffline(bool offline) {
    for (DebugBar* bar : m_bars)
        if (bar) bar->SetOffline(offline);
}

void FrameDebugWindows::SetDebugWindowsValuesValid(bool valid) {
    for (DebugBar* bar : m_bars)
        if (Visible(bar)) bar->SetValuesValid(valid);
}

void FrameDebugWindows::HideDebugWindows() {
    SaveDebugWindowVisibility(m_host.States());
    // Debugging ends: the next connection narrows the banked windows' tabs again.
    RebuildBankTabs();
    for (DebugBar* bar : m_bars) {
        if (!bar) continue;
        const bool visible = Visible(bar);
        bar->SetShowInDebug(visible);
        if (visible) m_factory->ShowControlBar(bar, false);
    }
}

void FrameDebugWindows::ShowDebugWindows() {
    for (DebugBar* bar : m_bars)
        if (bar && bar->GetShowInDebug() && !Visible(bar)) m_factory->ShowControlBar(bar, true);
    RefreshDebugWindows();
}

bool FrameDebugWindows::IsDebugWindowVisible(unsigned commandId) {
    const auto command = WindowCommandOf(commandId);
    return command && Visible(Window(command->slot));
}

}  // namespace nwb
