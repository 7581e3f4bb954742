/*
 * Holds the debugger windows in an array of slots and creates, shows, refreshes and destroys them
 * through one factory, while the target's state and the saved settings come from the host. The
 * memory windows and the watch, C symbol watch and call stack windows are also kept under typed
 * pointers, set at creation and cleared together with the slots. Restoring a menu fills the slots,
 * loading a layout sets the open flags, and configuring then pushes the device's ranges into the
 * windows. Most refreshes touch visible windows only, so a hidden window is read when it is next
 * shown.
 */
#include "ide/shell/frame_debug_windows.h"

#include "ide/project/families.h"
#include "ide/res/command_group.h"
#include "ide/views/window_commands.h"

namespace nwb {
namespace {

// Windows of the Velk expanded register bank.
constexpr uint32_t kSixteenBitSpace = 0x10000;

// Counts the hex digits needed for n, at least one: 0 gives 1, 0xFFFF gives 4 and 0x10000 gives 5.
int HexDigits(uint32_t n) {
    int digits = 1;
    while (n >>= 4) ++digits;
    return digits;
}

}  // namespace

// A dot counts as an extension only after the last slash, so "a.b/work" becomes "a.b/work.wsp" and
// "a.b/work.x" gives the same path.
std::string LayoutFilePath(const std::string& workspacePath) {
    const size_t slash = workspacePath.find_last_of('/');
    const size_t dot = workspacePath.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? workspacePath.substr(0, dot) : workspacePath) + ".wsp";
}

// The old windows must go while factory_ still points to the factory that made them, so the switch
// comes last. Setting the same factory again keeps its windows alive.
void FrameDebugWindows::SetFactory(DebugWindowFactory* factory) {
    if (factory == factory_) return;
    DestroyDebugWindows();
    factory_ = factory;
}

// An empty slot and a number out of range both give null, so callers need a single test.
DebugBar* FrameDebugWindows::Window(int slot) const {
    return slot >= 0 && slot < kDebugWindowCount ? bars_[static_cast<size_t>(slot)] : nullptr;
}

MemoryWindow* FrameDebugWindows::Memory(int slot) const {
    return slot >= 0 && slot < kMemoryWindowCount ? memory_[static_cast<size_t>(slot)] : nullptr;
}

// A memory window of another type in the disassembly slot also gives null, as does an empty slot.
CodeListingWindow* FrameDebugWindows::CodeListing() const {
    return dynamic_cast<CodeListingWindow*>(Memory(slot::kDisassembly));
}

RegisterWindow* FrameDebugWindows::Registers(int slot) const { return dynamic_cast<RegisterWindow*>(Window(slot)); }

// False for a null bar or without a factory, so callers can pass an empty slot's pointer untested
// and use both after a true answer.
bool FrameDebugWindows::Visible(const DebugBar* bar) const {
    return bar && factory_ && factory_->IsWindowVisible(bar);
}

// ---- creation and life ----

void FrameDebugWindows::CreateWindowOfSlot(int slotNumber, SlotVariant variant) {
    const SlotSpec& spec = SlotSpecOf(slotNumber, variant);
    // An occupied slot is left alone, so asking twice for the same window neither replaces nor
    // leaks the first one.
    if (!factory_ || spec.kind == WindowKind::None || Window(slotNumber)) return;
    if (!factory_->Offers(spec.kind)) return;
    DebugBar* bar = nullptr;
    switch (spec.kind) {
        case WindowKind::Memory: {
            MemoryWindow* memory = factory_->CreateMemoryWindow(spec);
            // A memory window is stored under the same slot number here and in bars_, so slots of
            // this kind must lie below kMemoryWindowCount.
            memory_[static_cast<size_t>(slotNumber)] = memory;
            // The binding goes to the code view only.
            auto* listing = spec.codeView ? dynamic_cast<CodeListingWindow*>(memory) : nullptr;
            if (listing) listing->SetDisassembly(disassembly_);
            bar = memory;
            break;
        }
        case WindowKind::Register: bar = factory_->CreateRegisterWindow(spec); break;
        // The typed pointer and the slot must name the same window: the toggles use the first, the
        // loops over bars_ the second.
        case WindowKind::Watch: bar = watch_ = factory_->CreateWatchWindow(spec); break;
        case WindowKind::CSymbolWatch: bar = cwatch_ = factory_->CreateCSymbolWatchWindow(spec); break;
        case WindowKind::CallStack: bar = callStack_ = factory_->CreateCallStackWindow(spec); break;
        case WindowKind::None: break;
    }
    // The slot stays empty after a failed creation, and the user is told only when the slot's row
    // carries a text for it.
    if (!bar) {
        if (spec.createFailure) host_.ShowCreateFailure(spec.createFailure);
        return;
    }
    bars_[static_cast<size_t>(slotNumber)] = bar;
}

// Window ids that map to no slot for this family are skipped, and windows that already exist stay
// as they are.
void FrameDebugWindows::RestoreDebugWindows(const DEBUGMENUINFO& menu) {
    for (const int32_t windowId : menu.windowIds) {
        if (const auto choice = SlotOfWindowId(menu.familyType, windowId))
            CreateWindowOfSlot(choice->slot, choice->variant);
    }
    // A program length of 0x10000 has 5 digits, so both code views get an address width of 6.
    if (menu.familyType == emu::kXtensa) {
        // The code views show one more digit than the program memory's size needs.
        const int digits = HexDigits(host_.Device().programLength) + 1;
        for (const int s : {slot::kCodeMemory, slot::kDisassembly})
            if (MemoryWindow* memory = Memory(s)) memory->SetAddressWidth(digits);
    }
}

void FrameDebugWindows::DestroyDebugWindows() {
    // The copy keeps the pointers for the destroy loop, while a call that comes back in during a
    // destruction already finds empty slots.
    std::array<DebugBar*, kDebugWindowCount> bars = bars_;
    // Every pointer is cleared before its window goes.
    bars_.fill(nullptr);
    memory_.fill(nullptr);
    watch_ = nullptr;
    cwatch_ = nullptr;
    callStack_ = nullptr;
    if (!factory_) return;
    for (DebugBar* bar : bars)
        if (bar) factory_->DestroyWindow(bar);
}

// An empty slot is recorded as closed, the same as a hidden window.
void FrameDebugWindows::SaveDebugWindowVisibility(WindowStates& states) const {
    for (int i = 0; i < kDebugWindowCount; ++i) states[static_cast<size_t>(i)].open = Visible(Window(i)) ? 1 : 0;
}

// Sets only the flag that says whether a window belongs on screen in a session; ShowDebugWindows
// acts on it later.
void FrameDebugWindows::ApplyWindowStates() {
    const WindowStates& states = host_.States();
    for (int i = 0; i < kDebugWindowCount; ++i)
        if (DebugBar* bar = Window(i)) bar->SetShowInDebug(states[static_cast<size_t>(i)].open != 0);
    if (watch_) {
        // The window inserts each name at the top: handing it the saved list last name first
        // keeps the order the user saw.
        const std::vector<std::string> names = host_.WatchNames();
        // Saved names a, b, c are handed over as c, b, a, and inserting each at the top ends with
        // a, b, c again.
        watch_->SetSymbolNames({names.rbegin(), names.rend()});
    }
    if (cwatch_) cwatch_->SetExpressions(host_.CWatchLists());
}

void FrameDebugWindows::SaveWindowLayout(const std::string& workspacePath) {
    if (!factory_ || workspacePath.empty() || !host_.LayoutFileEnabled()) return;
    factory_->SaveLayout(LayoutFilePath(workspacePath));
}

void FrameDebugWindows::LoadWindowLayout(const std::string& workspacePath) {
    // The project's records must reach the host before ApplyWindowStates reads them there. This
    // happens even when the layout file is disabled, which stops only the docking part below.
    host_.CopyProjectWindowStates();
    ApplyWindowStates();
    if (!factory_ || !host_.LayoutFileEnabled()) return;
    // A file the docking layout refuses is ignored.
    factory_->LoadLayout(LayoutFilePath(workspacePath));
}

// ---- commands ----

bool FrameDebugWindows::OnCommand(unsigned id) {
    const auto command = WindowCommandOf(id);
    // False leaves the id to other handlers. A known window command returns true even if its slot
    // is empty and the toggle did nothing.
    if (!command) return false;
    switch (command->kind) {
        case ToggleKind::Memory: ToggleMemoryWindow(command->slot); break;
        case ToggleKind::Bar:
            // The toggle leaves the values marked not valid; the refresh after it reads a window
            // just opened and marks them valid, and skips one just hidden.
            ToggleDebugBar(command->slot);
            RefreshDebugBar(command->slot);
            break;
        case ToggleKind::BarOnly: ToggleDebugBar(command->slot); break;
        case ToggleKind::ExpandedBank:
            ToggleDebugBar(command->slot);
            RefreshExpandedRegisterWindow();
            break;
        // Passing false lets these windows go online on a halted target even while an OTP
        // operation runs.
        case ToggleKind::Xtensa: ToggleDebugBar(command->slot, false); break;
        case ToggleKind::Watch: ToggleWatchWindow(); break;
        case ToggleKind::CSymbolWatch: ToggleCSymbolWatchWindow(); break;
        case ToggleKind::CallStack: ToggleCallStackWindow(); break;
    }
    return true;
}

bool FrameDebugWindows::QueryCommand(unsigned id, CommandState& state) const {
    const auto command = WindowCommandOf(id);
    // Commands with a group rule are refused here so that their other rule answers.
    if (!command || command->groupRule) return false;
    state.enabled = host_.IsDebugging();
    state.checked = Visible(Window(command->slot));
    return true;
}

// With a halted debug run and a running OTP operation, otpMatters true gives offline and false
// gives online.
bool FrameDebugWindows::ToggleOffline(bool otpMatters) const {
    return !(host_.IsDebugRun() && host_.IsHalted() && !(otpMatters && host_.IsOtpRunning()));
}

void FrameDebugWindows::ToggleMemoryWindow(int slotNumber) {
    MemoryWindow* memory = Memory(slotNumber);
    if (!memory) return;
    memory->SetOffline(!(host_.IsHalted() && !host_.IsOtpRunning()));
    // factory_ needs no test here: windows are created only through a factory, and SetFactory
    // destroys them before it changes the pointer.
    factory_->ShowControlBar(memory, !Visible(memory));
    memory->SetValuesValid(false);
    if (Visible(memory)) memory->RefreshView();
    // Marks the values of the visible memory windows valid again; a window just hidden keeps the
    // not valid mark set above.
    RefreshMemoryWindows();
    // The disassembly view opens on the PC's line.
    CodeListingWindow* listing = CodeListing();
    if (listing && listing == memory && Visible(memory)) listing->ShowCurrentPcAddress();
}

// Sets the offline state before the window appears, so its first refresh already knows whether the
// target may be read.
void FrameDebugWindows::ToggleDebugBar(int slotNumber, bool otpMatters) {
    DebugBar* bar = Window(slotNumber);
    if (!bar) return;
    bar->SetOffline(ToggleOffline(otpMatters));
    factory_->ShowControlBar(bar, !Visible(bar));
    bar->SetValuesValid(false);
    if (Visible(bar)) bar->Refresh();
}

void FrameDebugWindows::ToggleWatchWindow() {
    if (!watch_) return;
    watch_->SetOffline(ToggleOffline(true));
    factory_->ShowControlBar(watch_, !Visible(watch_));
    if (Visible(watch_)) watch_->RefreshValues();
}

void FrameDebugWindows::ToggleCSymbolWatchWindow() {
    if (!cwatch_) return;
    factory_->ShowControlBar(cwatch_, !Visible(cwatch_));
    UpdateCSymbolWatchWindow();
}

void FrameDebugWindows::ToggleCallStackWindow() {
    if (!callStack_) return;
    // The text is filled before the window is shown. When the target can't be read, the window
    // opens with its previous lines.
    if (host_.IsDebugRun() && host_.IsHalted() && !host_.IsOtpRunning()) FillCallStack();
    factory_->ShowControlBar(callStack_, !Visible(callStack_));
}

// ---- refresh ----

namespace {
// The target's frame held for one refresh.
class TargetFrameHold {
public:
    // The destructor releases the hold on every way out of the refresh. Copying is deleted because
    // a copy would release the same hold twice.
    explicit TargetFrameHold(DebugWindowHost& host) : host_(host) { host_.HoldTargetFrame(true); }
    ~TargetFrameHold() { host_.HoldTargetFrame(false); }
    TargetFrameHold(const TargetFrameHold&) = delete;
    TargetFrameHold& operator=(const TargetFrameHold&) = delete;

private:
    DebugWindowHost& host_;
};
}  // namespace

void FrameDebugWindows::RefreshDebugWindows() {
    // No target reads happen between the steps of a line stepping run or outside a session.
    if (host_.IsLineStepping() || !host_.IsDebugging()) return;
    const TargetFrameHold hold(host_);
    for (const int s : kStopRefreshBars) RefreshDebugBar(s);
    UpdateCSymbolWatchWindow();
    UpdateCallStackWindow();
    RefreshExpandedRegisterWindow();
    RefreshMemoryWindows();
    RefreshWatchWindow();
    RefreshDebugBar(slot::kOrvoNStandard);
}

// Unlike a refresh after a stop, this tests no session state and leaves the call stack and the
// watch window alone.
void FrameDebugWindows::RefreshAfterValueEdit() {
    const TargetFrameHold hold(host_);
    for (const int s : kEditRefreshBars) RefreshDebugBar(s);
    RefreshExpandedRegisterWindow();
    UpdateCSymbolWatchWindow();
    RefreshMemoryWindows();
}

// A hidden window is neither read nor marked valid, and an empty slot counts as hidden.
void FrameDebugWindows::RefreshDebugBar(int slotNumber) {
    DebugBar* bar = Window(slotNumber);
    if (!Visible(bar)) return;
    bar->Refresh();
    bar->SetValuesValid(true);
}

void FrameDebugWindows::RefreshMemoryWindows() {
    for (MemoryWindow* memory : memory_) {
        if (!Visible(memory)) continue;
        memory->RefreshView();
        memory->SetValuesValid(true);
    }
}

// Hidden windows are included, since one opened later would otherwise show memory from before the
// download.
void FrameDebugWindows::ReloadMemoryWindows() {
    for (MemoryWindow* memory : memory_)
        if (memory) memory->Reload();
}

void FrameDebugWindows::SetCodeMemoryOnline() {
    if (MemoryWindow* memory = Memory(slot::kCodeMemory)) memory->SetOffline(false);
}

void FrameDebugWindows::DownloadIntoMemoryWindow(int slotNumber) {
    if (MemoryWindow* memory = Memory(slotNumber)) memory->OnDownloadFile();
}

void FrameDebugWindows::SetDisassemblyBinding(NrDisassembly* binding) {
    // Kept so that CreateWindowOfSlot can hand it to a view created afterwards.
    disassembly_ = binding;
    if (CodeListingWindow* listing = CodeListing()) listing->SetDisassembly(binding);
}

// The three outputs are written only when the result is true.
bool FrameDebugWindows::DisassemblyWindow(uint32_t& start, uint32_t& size, bool& visible) const {
    const CodeListingWindow* listing = CodeListing();
    if (!listing) return false;
    start = listing->GetStartAddress();
    size = listing->GetRangeSize();
    visible = Visible(listing);
    return true;
}

void FrameDebugWindows::ShowDisassemblyWindow() {
    // The toggle would close a view that is already open, hence the visibility test.
    if (CodeListing() && !Visible(CodeListing())) ToggleMemoryWindow(slot::kDisassembly);
}

void FrameDebugWindows::ShowPcInDisassembly(uint32_t pc, int mode) {
    if (CodeListingWindow* listing = CodeListing()) listing->ShowCodeAddress(pc, mode != 0);
}

void FrameDebugWindows::RefreshWatchWindow() {
    if (Visible(watch_)) watch_->RefreshValues();
}

void FrameDebugWindows::RefreshExpandedRegisterWindow() {
    // The expanded-register window reads its current bank itself when it refreshes.
    RefreshDebugBar(slot::kVelkExpanded);
}

// Callers must have checked that callStack_ is not null.
void FrameDebugWindows::FillCallStack() { callStack_->SetText(host_.CallStackLines()); }

void FrameDebugWindows::UpdateCallStackWindow() {
    if (Visible(callStack_)) FillCallStack();
}

void FrameDebugWindows::UpdateCSymbolWatchWindow() {
    if (!Visible(cwatch_)) return;
    // RefreshDebugWindows and RefreshAfterValueEdit already hold the frame when they get here, so
    // this hold nests inside theirs; the toggle comes without one.
    const TargetFrameHold hold(host_);
    cwatch_->UpdateValues();
}

// ---- DebugWindows ----

void FrameDebugWindows::ConfigureDebugWindows() {
    const DebugWindowDevice d = host_.Device();
    // Address mode 1 takes cells of size 2, any other mode 4.
    const int cellSize = d.addressMode == 1 ? 2 : 4;
    for (MemoryWindow* memory : memory_) {
        if (!memory) continue;
        memory->SetAddressMode(d.addressMode);
        memory->SetCellSize(cellSize);
    }
    // A missing base or length leaves that setting of the window unchanged, and an empty slot is
    // skipped.
    const auto set = [this](int s, std::optional<uint32_t> base, std::optional<uint32_t> length) {
        MemoryWindow* memory = Memory(s);
        if (!memory) return;
        if (length) memory->SetLength(*length);
        if (base) memory->SetBaseAddress(*base);
    };
    set(slot::kCodeMemory, d.programStart, d.programLength);
    set(slot::kDisassembly, d.programStart, d.programLength);
    set(slot::kCharGenerator, std::nullopt, d.cgRomSize);
    set(slot::kInternalData, d.scratchStart, d.scratchLength);
    set(slot::kEeprom, d.eepromStart, d.eepromSize);
    set(slot::kExternalData, d.emulatorXDataStart, d.emulatorXDataLength);
    // A default base that the cases below replace, except when there is no external data: then
    // this base stays and the length becomes 0.
    for (const int s : {slot::kDataMemory, slot::kExternalCode}) set(s, d.familyProgramLength, std::nullopt);
    for (const int s : {slot::kDataMemory, slot::kExternalCode}) {
        // In the last case external data follows the program memory: a program length of 0x8000
        // gives base 0x8000 and length 0x8000, while 0x10000 leaves length 0.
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
    // The host is asked for its register tables only when some register window will take them.
    bool anyRegisters = false;
    for (int s = 0; s < kDebugWindowCount; ++s) anyRegisters = anyRegisters || Registers(s);
    if (!anyRegisters) return;
    const RegisterWindowConfig tables = host_.RegisterTables();
    for (int s = 0; s < kDebugWindowCount; ++s)
        if (RegisterWindow* window = Registers(s)) window->Configure(tables);
}

// ---- RegisterViews ----

RegisterWindow* FrameDebugWindows::ExternalBankWindow() const {
    for (const int s : {slot::kDspExternal, slot::kInternalIo}) {
        RegisterWindow* window = Registers(s);
        if (!window) continue;
        // The slot alone doesn't settle it, as it may hold a register window of another kind, so
        // the model's kind decides.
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

// Without a bank window the result is false and start and size stay untouched.
bool FrameDebugWindows::ExternalRegisterBankRange(int bank, uint32_t& start, uint32_t& size) {
    RegisterWindow* window = ExternalBankWindow();
    return window && window->Model().ExternalRegisterBankRange(bank, start, size);
}

void FrameDebugWindows::RebuildBankTabs() {
    for (int s = 0; s < kDebugWindowCount; ++s)
        if (RegisterWindow* window = Registers(s)) window->RebuildBankTabs();
}

void FrameDebugWindows::ClearDebugWindowValues() {
    for (DebugBar* bar : bars_)
        if (bar) bar->ClearValues();
}

void FrameDebugWindows::SetDebugWindowsOffline(bool offline) {
    for (DebugBar* bar : bars_)
        if (bar) bar->SetOffline(offline);
}

// Unlike the offline state, which reaches hidden windows too, this mark changes only on visible
// ones.
void FrameDebugWindows::SetDebugWindowsValuesValid(bool valid) {
    for (DebugBar* bar : bars_)
        if (Visible(bar)) bar->SetValuesValid(valid);
}

void FrameDebugWindows::HideDebugWindows() {
    // Must come before the loop below hides the windows, or each state would be saved as closed.
    SaveDebugWindowVisibility(host_.States());
    // Debugging ends: the next connection narrows the banked windows' tabs again.
    RebuildBankTabs();
    for (DebugBar* bar : bars_) {
        if (!bar) continue;
        const bool visible = Visible(bar);
        // Remembers which windows were open so that ShowDebugWindows brings back just those.
        bar->SetShowInDebug(visible);
        if (visible) factory_->ShowControlBar(bar, false);
    }
}

void FrameDebugWindows::ShowDebugWindows() {
    for (DebugBar* bar : bars_)
        if (bar && bar->GetShowInDebug() && !Visible(bar)) factory_->ShowControlBar(bar, true);
    // Comes after the windows are shown, because the refresh skips hidden ones.
    RefreshDebugWindows();
}

bool FrameDebugWindows::IsDebugWindowVisible(unsigned commandId) {
    const auto command = WindowCommandOf(commandId);
    return command && Visible(Window(command->slot));
}

}  // namespace nwb
