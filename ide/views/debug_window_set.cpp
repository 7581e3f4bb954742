/*
 * Keeps the debugger windows in numbered slots and drives them together through DebugBar: it
 * creates them through the docks, toggles them by command, reads them anew after a stop or an
 * edit, and hides and shows them around a session. bars_ is the master table; memory_, listing_,
 * watch_, cwatch_ and callStack_ are typed pointers to the same windows, filled and cleared along
 * with it. Docks must be set before windows can be created, and the device configuration reaches
 * only windows that already exist. Refreshes read visible windows only, so a window has to be
 * shown before it is read.
 */
#include "ide/views/debug_window_set.h"

#include "ide/debug/family_rows.h"
#include "ide/res/command_group.h"
#include "ide/views/window_commands.h"

static_assert(nwb::kDebugWindowCount == nwb::kDebugWindows, "the project keeps a window state per slot");

namespace nwb {
namespace {

// Windows of the Velk expanded register bank.
constexpr uint32_t kSixteenBitSpace = 0x10000;

// Digits needed to write n in hex, at least 1: 0 gives 1, 0xFFFF gives 4, 0x10000 gives 5.
int HexDigits(uint32_t n) {
    int digits = 1;
    while (n >>= 4) ++digits;
    return digits;
}

}  // namespace

// Swaps the workspace's extension for .wsp. A dot counts only after the last slash, so "/a.b/proj"
// becomes "/a.b/proj.wsp" and "/a/proj.x" becomes "/a/proj.wsp".
std::string LayoutFilePath(const std::string& workspacePath) {
    const size_t slash = workspacePath.find_last_of('/');
    const size_t dot = workspacePath.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? workspacePath.substr(0, dot) : workspacePath) + ".wsp";
}

// The windows belong to the docks that created them, so they are destroyed through the old docks
// before the pointer changes. A window in a slot therefore implies a non-null docks_, which the
// toggles rely on.
void DebugWindowSet::SetDocks(WindowSetDocks* docks) {
    if (docks == docks_) return;
    DestroyDebugWindows();
    docks_ = docks;
}

// Null for an empty slot and for a number out of range, so callers test the result and not the
// number.
DebugBar* DebugWindowSet::Window(int slot) const {
    return slot >= 0 && slot < kDebugWindowCount ? bars_[static_cast<size_t>(slot)] : nullptr;
}

MemoryWindow* DebugWindowSet::Memory(int slot) const {
    return slot >= 0 && slot < kMemoryWindowCount ? memory_[static_cast<size_t>(slot)] : nullptr;
}

CodeListingWindow* DebugWindowSet::CodeListing() const { return listing_; }

// The cast gives null for an empty slot and for a window of another kind, which lets callers loop
// over all slots and keep the register windows.
RegisterWindow* DebugWindowSet::Registers(int slot) const { return dynamic_cast<RegisterWindow*>(Window(slot)); }

// Accepts a null bar and missing docks. A true result proves both are there, and callers use the
// bar without a further test.
bool DebugWindowSet::Visible(const DebugBar* bar) const {
    return bar && docks_ && docks_->IsWindowVisible(bar);
}

// ---- creation and life ----

void DebugWindowSet::CreateWindowOfSlot(int slotNumber, SlotVariant variant) {
    const SlotSpec& spec = SlotSpecOf(slotNumber, variant);
    // An occupied slot keeps its window: when two window ids lead to the same slot, the first one
    // wins.
    if (!docks_ || spec.kind == WindowKind::None || Window(slotNumber)) return;
    // A kind the docks do not offer is passed over silently; the failure message below is for a
    // creation that was tried and gave nothing.
    if (!docks_->Offers(spec.kind)) return;
    DebugBar* bar = nullptr;
    switch (spec.kind) {
        case WindowKind::Memory: {
            MemoryWindow* memory = nullptr;
            if (spec.codeView) {
                // The binding goes to the code view only.
                CodeListingWindow* listing = docks_->CreateCodeListingWindow(spec);
                if (listing) listing->SetDisassembly(disassembly_);
                memory = listing_ = listing;
            } else {
                memory = docks_->CreateMemoryWindow(spec);
            }
            // The slot number indexes memory_ directly, so a slot of the Memory kind must lie
            // below kMemoryWindowCount.
            memory_[static_cast<size_t>(slotNumber)] = memory;
            bar = memory;
            break;
        }
        case WindowKind::Register: bar = docks_->CreateRegisterWindow(spec); break;
        case WindowKind::Watch: bar = watch_ = docks_->CreateWatchWindow(spec); break;
        case WindowKind::CSymbolWatch: bar = cwatch_ = docks_->CreateCSymbolWatchWindow(spec); break;
        case WindowKind::CallStack: bar = callStack_ = docks_->CreateCallStackWindow(spec); break;
        case WindowKind::None: break;
    }
    // A failed creation leaves the slot empty and the typed pointers null, so a later restore can
    // try the slot again.
    if (!bar) {
        if (spec.createFailure) host_.ShowCreateFailure(spec.createFailure);
        return;
    }
    // Makes this set the one the window tells after a user's edit wrote the target;
    // RefreshAfterTargetWrite then brings the other windows up to date.
    bar->SetTargetWrites(this);
    bars_[static_cast<size_t>(slotNumber)] = bar;
}

void DebugWindowSet::RestoreDebugWindows(const DEBUGMENUINFO& menu) {
    for (const int32_t windowId : menu.windowIds) {
        // Ids that have no slot in this family are skipped.
        if (const auto choice = SlotOfWindowId(menu.familyType, windowId))
            CreateWindowOfSlot(choice->slot, choice->variant);
    }
    // Runs after the creation loop because it sets existing windows only. With a program length of
    // 0x10000 and one extra digit the addresses get 5 + 1 = 6 digits; a family without extra
    // digits leaves the windows' width alone.
    if (const int extra = FamilyRowOf(menu.familyType).codeAddressExtraDigits; extra != 0) {
        const int digits = HexDigits(host_.Device().programLength) + extra;
        for (const int s : {slot::kCodeMemory, slot::kDisassembly})
            if (MemoryWindow* memory = Memory(s)) memory->SetAddressWidth(digits);
    }
}

void DebugWindowSet::DestroyDebugWindows() {
    // The copy holds the windows to destroy while the members are already empty, so a call back
    // into the set during the destruction finds empty slots and not a dying window.
    std::array<DebugBar*, kDebugWindowCount> bars = bars_;
    // Every pointer is cleared before its window goes.
    bars_.fill(nullptr);
    memory_.fill(nullptr);
    listing_ = nullptr;
    watch_ = nullptr;
    cwatch_ = nullptr;
    callStack_ = nullptr;
    if (!docks_) return;
    for (DebugBar* bar : bars)
        if (bar) docks_->DestroyWindow(bar);
}

void DebugWindowSet::SaveDebugWindowVisibility(WindowStates& states) const {
    for (int i = 0; i < kDebugWindowCount; ++i) states[static_cast<size_t>(i)].open = Visible(Window(i)) ? 1 : 0;
}

// Only sets each window's flag and shows nothing itself; ShowDebugWindows acts on the flags later.
void DebugWindowSet::ApplyWindowStates() {
    const WindowStates& states = host_.States();
    for (int i = 0; i < kDebugWindowCount; ++i)
        if (DebugBar* bar = Window(i)) bar->SetShowInDebug(states[static_cast<size_t>(i)].open != 0);
    HandWatchLists();
}

void DebugWindowSet::HandWatchLists() {
    if (watch_) {
        // The window inserts each name at the top: handing it the saved list last name first
        // keeps the order the user saw.
        const std::vector<std::string> names = host_.WatchNames();
        watch_->SetSymbolNames({names.rbegin(), names.rend()});
    }
    if (cwatch_) cwatch_->SetExpressions(host_.CWatchLists());
}

void DebugWindowSet::SaveWindowLayout(const std::string& workspacePath) {
    if (!docks_ || workspacePath.empty() || !host_.LayoutFileEnabled()) return;
    // A save that is not done but names no problem stays silent; only a problem with a text is
    // reported.
    const LayoutOutcome saved = docks_->SaveLayout(LayoutFilePath(workspacePath));
    if (!saved.done && !saved.problem.empty()) host_.LayoutFileNotWritten(saved.problem);
}

void DebugWindowSet::LoadWindowLayout(const std::string& workspacePath) {
    // The copy comes first because ApplyWindowStates reads the host's states. Both run before the
    // layout checks, so the flags and watch lists arrive even when no layout file is used.
    host_.CopyProjectWindowStates();
    ApplyWindowStates();
    if (!docks_ || !host_.LayoutFileEnabled()) return;
    // A file that is not a layout of these windows is ignored: the default layout stays.
    const LayoutOutcome loaded = docks_->LoadLayout(LayoutFilePath(workspacePath));
    if (!loaded.done && !loaded.problem.empty()) host_.LayoutFileIgnored(loaded.problem);
}

// ---- commands ----

bool DebugWindowSet::OnCommand(unsigned id) {
    const auto command = WindowCommandOf(id);
    // False means the id is no window command and is still unhandled. A known command counts as
    // handled even when its slot is empty.
    if (!command) return false;
    switch (command->kind) {
        case ToggleKind::Memory: ToggleMemoryWindow(command->slot); break;
        // ToggleDebugBar leaves the shown values marked not valid; the refresh after it reads them
        // and marks them valid. BarOnly leaves out that second step.
        case ToggleKind::Bar:
            ToggleDebugBar(command->slot);
            RefreshDebugBar(command->slot);
            break;
        case ToggleKind::BarOnly: ToggleDebugBar(command->slot); break;
        case ToggleKind::ExpandedBank:
            ToggleDebugBar(command->slot);
            RefreshExpandedRegisterWindow();
            break;
        // Here a running OTP does not put the window offline.
        case ToggleKind::Xtensa: ToggleDebugBar(command->slot, false); break;
        case ToggleKind::Watch: ToggleWatchWindow(); break;
        case ToggleKind::CSymbolWatch: ToggleCSymbolWatchWindow(); break;
        case ToggleKind::CallStack: ToggleCallStackWindow(); break;
    }
    return true;
}

bool DebugWindowSet::QueryCommand(unsigned id, CommandState& state) const {
    const auto command = WindowCommandOf(id);
    // Commands with a group rule are not answered here, though OnCommand still carries them out.
    if (!command || command->groupRule) return false;
    state.enabled = host_.IsDebugging();
    state.checked = Visible(Window(command->slot));
    return true;
}

// Online needs a debug run with the target halted and, where otpMatters, no OTP running. Halted
// with OTP running gives offline for true and online for false.
bool DebugWindowSet::ToggleOffline(bool otpMatters) const {
    return !(host_.IsDebugRun() && host_.IsHalted() && !(otpMatters && host_.IsOtpRunning()));
}

void DebugWindowSet::ToggleMemoryWindow(int slotNumber) {
    MemoryWindow* memory = Memory(slotNumber);
    if (!memory) return;
    // Unlike ToggleOffline this does not ask for a debug run. It is set before the window is shown
    // and read, so that the read already follows the right state.
    memory->SetOffline(!(host_.IsHalted() && !host_.IsOtpRunning()));
    docks_->ShowControlBar(memory, !Visible(memory));
    memory->SetValuesValid(false);
    if (Visible(memory)) memory->RefreshView();
    // Reads every visible memory window, this one included if it was just shown, and marks their
    // values valid again.
    RefreshMemoryWindows();
    // The disassembly view opens on the PC's line.
    CodeListingWindow* listing = CodeListing();
    if (listing && listing == memory && Visible(memory)) listing->ShowCurrentPcAddress();
}

void DebugWindowSet::ToggleDebugBar(int slotNumber, bool otpMatters) {
    DebugBar* bar = Window(slotNumber);
    if (!bar) return;
    bar->SetOffline(ToggleOffline(otpMatters));
    // Visibility is asked again after this call, so the bar is read only when it was switched on.
    docks_->ShowControlBar(bar, !Visible(bar));
    bar->SetValuesValid(false);
    if (Visible(bar)) bar->Refresh();
}

void DebugWindowSet::ToggleWatchWindow() {
    if (!watch_) return;
    watch_->SetOffline(ToggleOffline(true));
    docks_->ShowControlBar(watch_, !Visible(watch_));
    if (Visible(watch_)) watch_->RefreshValues();
}

void DebugWindowSet::ToggleCSymbolWatchWindow() {
    if (!cwatch_) return;
    docks_->ShowControlBar(cwatch_, !Visible(cwatch_));
    // Checks the visibility itself, so hiding the window reads nothing.
    UpdateCSymbolWatchWindow();
}

void DebugWindowSet::ToggleCallStackWindow() {
    if (!callStack_) return;
    // Filled before it is shown, so it opens with the current lines. While the target runs, the
    // earlier text stays.
    if (host_.IsDebugRun() && host_.IsHalted() && !host_.IsOtpRunning()) FillCallStack();
    docks_->ShowControlBar(callStack_, !Visible(callStack_));
}

// ---- refresh ----

namespace {
// The target's frame held for one refresh.
class TargetFrameHold {
public:
    // Holds nest: RefreshAfterTargetWrite, RefreshViews and UpdateCSymbolWatchWindow can each have
    // one alive at once. The host therefore gets a release from an inner hold while an outer one
    // still needs the frame, and has to pair the calls.
    explicit TargetFrameHold(WindowSetHost& host) : host_(host) { host_.HoldTargetFrame(true); }
    ~TargetFrameHold() { host_.HoldTargetFrame(false); }
    // A copy would release the same hold twice.
    TargetFrameHold(const TargetFrameHold&) = delete;
    TargetFrameHold& operator=(const TargetFrameHold&) = delete;

private:
    WindowSetHost& host_;
};
}  // namespace

void DebugWindowSet::RefreshDebugWindows() {
    if (host_.IsLineStepping() || !host_.IsDebugging()) return;
    RefreshViews(nullptr);
}

void DebugWindowSet::RefreshAfterTargetWrite(const DebugBar* writer) {
    // A window that did not read since the write would show, and a pair or wider row of it would
    // write back, the value from before it.
    const TargetFrameHold hold(host_);
    // Hidden windows lose their cache too. RefreshViews passes them over, and they would otherwise
    // open later with contents from before the write.
    ReloadMemoryWindows();
    RefreshViews(writer);
}

// Reads all visible windows except skip, the one whose edit caused the refresh; null skips none.
// The outer hold spans the whole pass, so the windows share one held frame.
void DebugWindowSet::RefreshViews(const DebugBar* skip) {
    const TargetFrameHold hold(host_);
    for (const int s : kStopRefreshBars) RefreshBarUnless(s, skip);
    if (cwatch_ != skip) UpdateCSymbolWatchWindow();
    UpdateCallStackWindow();
    if (Window(slot::kVelkExpanded) != skip) RefreshExpandedRegisterWindow();
    RefreshMemoryWindows(skip);
    if (watch_ != skip) RefreshWatchWindow();
    RefreshBarUnless(slot::kOrvoNStandard, skip);
}

void DebugWindowSet::RefreshDebugBar(int slotNumber) { RefreshBarUnless(slotNumber, nullptr); }

void DebugWindowSet::RefreshBarUnless(int slotNumber, const DebugBar* skip) {
    DebugBar* bar = Window(slotNumber);
    // A hidden or empty slot is neither read nor marked valid, so validity is only claimed for
    // values just read.
    if (bar == skip || !Visible(bar)) return;
    bar->Refresh();
    bar->SetValuesValid(true);
}

void DebugWindowSet::RefreshMemoryWindows() { RefreshMemoryWindows(nullptr); }

void DebugWindowSet::RefreshMemoryWindows(const DebugBar* skip) {
    for (MemoryWindow* memory : memory_) {
        if (memory == skip || !Visible(memory)) continue;
        memory->RefreshView();
        memory->SetValuesValid(true);
    }
}

void DebugWindowSet::ReloadMemoryWindows() {
    for (MemoryWindow* memory : memory_)
        if (memory) memory->Reload();
}

void DebugWindowSet::SetCodeMemoryOnline() {
    if (MemoryWindow* memory = Memory(slot::kCodeMemory)) memory->SetOffline(false);
}

void DebugWindowSet::DownloadIntoMemoryWindow(int slotNumber) {
    if (MemoryWindow* memory = Memory(slotNumber)) memory->OnDownloadFile();
}

void DebugWindowSet::SetDisassemblyBinding(NrDisassembly* binding) {
    // Kept for a listing created later; one that exists already gets it at once.
    disassembly_ = binding;
    if (CodeListingWindow* listing = CodeListing()) listing->SetDisassembly(binding);
}

bool DebugWindowSet::DisassemblyWindow(uint32_t& start, uint32_t& size, bool& visible) {
    const CodeListingWindow* listing = CodeListing();
    // Without a listing the three outputs stay untouched.
    if (!listing) return false;
    start = listing->GetStartAddress();
    size = listing->GetRangeSize();
    visible = Visible(listing);
    return true;
}

void DebugWindowSet::ShowDisassemblyWindow() {
    // The toggle would hide a visible window, so it is called only for a hidden one.
    if (CodeListing() && !Visible(CodeListing())) ToggleMemoryWindow(slot::kDisassembly);
}

void DebugWindowSet::ShowPcInDisassembly(uint32_t pc, int mode) {
    // Mode 0 scrolls the address into view; any other mode marks it only if it is already among
    // the visible lines.
    if (CodeListingWindow* listing = CodeListing()) listing->ShowCodeAddress(pc, mode != 0);
}

void DebugWindowSet::RefreshWatchWindow() {
    if (Visible(watch_)) watch_->RefreshValues();
}

void DebugWindowSet::RefreshExpandedRegisterWindow() {
    // The expanded-register window reads its current bank itself when it refreshes.
    RefreshDebugBar(slot::kVelkExpanded);
}

// Needs a call stack window; both callers make sure of it first.
void DebugWindowSet::FillCallStack() { callStack_->SetText(host_.CallStackLines()); }

void DebugWindowSet::UpdateCallStackWindow() {
    if (Visible(callStack_)) FillCallStack();
}

void DebugWindowSet::UpdateCSymbolWatchWindow() {
    if (!Visible(cwatch_)) return;
    const TargetFrameHold hold(host_);
    cwatch_->UpdateValues();
}

// ---- DebugGroupWindows ----

void DebugWindowSet::ConfigureDebugWindows() {
    const DebugWindowDevice d = host_.Device();
    // Counted in hex digits: one byte per cell in address mode 1, two bytes otherwise.
    const int cellSize = d.addressMode == 1 ? 2 : 4;
    for (MemoryWindow* memory : memory_) {
        if (!memory) continue;
        memory->SetAddressMode(d.addressMode);
        memory->SetCellSize(cellSize);
    }
    // An absent value leaves the window's setting as it is, which differs from 0: a length of 0 is
    // really set.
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
    // This base survives only where xDataLength is 0, since each other case of the next loop sets
    // its own.
    for (const int s : {slot::kDataMemory, slot::kExternalCode}) set(s, d.familyProgramLength, std::nullopt);
    for (const int s : {slot::kDataMemory, slot::kExternalCode}) {
        // In the last case the data follows the program memory: a program length of 0x8000 gives
        // base 0x8000 and length 0x8000, and one of 0x10000 gives length 0.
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
    // The host is asked for the register tables only when a register window will take them.
    if (!anyRegisters) return;
    const RegisterWindowConfig tables = host_.RegisterTables();
    for (int s = 0; s < kDebugWindowCount; ++s)
        if (RegisterWindow* window = Registers(s)) window->Configure(tables);
}

// ---- RegisterViews ----

RegisterWindow* DebugWindowSet::ExternalBankWindow() const {
    for (const int s : {slot::kDspExternal, slot::kInternalIo}) {
        RegisterWindow* window = Registers(s);
        if (!window) continue;
        // These slots can hold register windows of other kinds, so the model's kind decides; the
        // first match wins.
        const RegisterWindowKind kind = window->Model().Kind();
        if (kind == RegisterWindowKind::DalenAExternal || kind == RegisterWindowKind::InternalIo) return window;
    }
    return nullptr;
}

void DebugWindowSet::KeepRegisterWindowState() {
    for (int s = 0; s < kDebugWindowCount; ++s)
        if (RegisterWindow* window = Registers(s)) window->SaveActiveTab();
}

bool DebugWindowSet::IsExtRegisterDualBuffered() {
    RegisterWindow* cpu = Registers(slot::kDalenARegisters);
    return cpu && cpu->Model().IsExtRegisterDualBuffered();
}

int DebugWindowSet::ExternalRegisterBankCount() {
    RegisterWindow* window = ExternalBankWindow();
    return window ? window->Model().ExternalRegisterBankCount() : 0;
}

bool DebugWindowSet::ExternalRegisterBankRange(int bank, uint32_t& start, uint32_t& size) {
    RegisterWindow* window = ExternalBankWindow();
    return window && window->Model().ExternalRegisterBankRange(bank, start, size);
}

void DebugWindowSet::RebuildBankTabs() {
    for (int s = 0; s < kDebugWindowCount; ++s)
        if (RegisterWindow* window = Registers(s)) window->RebuildBankTabs();
}

void DebugWindowSet::ClearDebugWindowValues() {
    for (DebugBar* bar : bars_)
        if (bar) bar->ClearValues();
}

void DebugWindowSet::SetDebugWindowsOffline(bool offline) {
    for (DebugBar* bar : bars_)
        if (bar) bar->SetOffline(offline);
}

// Visible windows only, since hidden ones are not read by a refresh. Clearing and going offline
// reach the hidden ones too.
void DebugWindowSet::SetDebugWindowsValuesValid(bool valid) {
    for (DebugBar* bar : bars_)
        if (Visible(bar)) bar->SetValuesValid(valid);
}

void DebugWindowSet::HideDebugWindows() {
    // Must come before the loop below, which hides the windows; afterwards every slot would be
    // saved as closed.
    SaveDebugWindowVisibility(host_.States());
    // Debugging ends: the next connection narrows the banked windows' tabs again.
    RebuildBankTabs();
    for (DebugBar* bar : bars_) {
        if (!bar) continue;
        const bool visible = Visible(bar);
        // Remembers what was open for ShowDebugWindows, and is set from the visibility taken
        // before hiding.
        bar->SetShowInDebug(visible);
        if (visible) docks_->ShowControlBar(bar, false);
    }
}

void DebugWindowSet::ShowDebugWindows() {
    for (DebugBar* bar : bars_)
        if (bar && bar->GetShowInDebug() && !Visible(bar)) docks_->ShowControlBar(bar, true);
    // Comes last because a refresh passes over hidden windows; during line stepping or outside a
    // session it reads nothing.
    RefreshDebugWindows();
}

// Also answers for commands with a group rule, which QueryCommand declines; an unknown command or
// an empty slot gives false.
bool DebugWindowSet::IsDebugWindowVisible(unsigned commandId) {
    const auto command = WindowCommandOf(commandId);
    return command && Visible(Window(command->slot));
}

}  // namespace nwb
