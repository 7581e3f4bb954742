/*
 * Holds the model behind a register window: which masks it has, which bank tabs they sit on and
 * when they are read from the target. A table of kinds ties a window's slot to its caption, focus
 * behaviour and Xtensa group; the constructor looks its row up and builds the masks the kind
 * needs. Configure later puts the device's register tables and masks into them and sets the tabs,
 * without reading the target. Refresh, Resize and FocusMask do the reading, through the
 * RegisterAccess handed in. Masks, captions and tabs share one index, the bank number, and tabs_
 * stays empty for a window with a single mask.
 */
#include "ide/views/register_windows.h"

#include <cstdio>

#include "ide/views/xtensa_group_mask.h"

namespace nwb {
namespace {

// What reads on focus: the external-register bank masks (DalenA's, and OrvoB's and OrvoD's
// internal I/O, which use the same mask) and Velk's expanded bank dump.
enum Focus : bool { kFocusKeeps = false, kFocusReads = true };

// One window the frame can open. Slot and variant together identify a row; a kind alone does not,
// since the Xtensa groups share one kind.
struct KindRow {
    RegisterWindowKind kind;
    int slot;
    SlotVariant variant;
    const char* header;
    Focus focus;
    int group = -1;  // the Xtensa group windows' register group (and peripheral entry)
};
// The order matters to RowOf, which takes the first row that fits and falls back on the very first
// one.
const KindRow kKinds[] = {
    {RegisterWindowKind::DalenACpu, slot::kDalenARegisters, SlotVariant::Standard, "DalenA Standard Registers",
     kFocusKeeps},
    {RegisterWindowKind::VelkStandard, slot::kVelkStandard, SlotVariant::Standard, "Velk Standard Registers Window",
     kFocusKeeps},
    {RegisterWindowKind::VelkExpanded, slot::kVelkExpanded, SlotVariant::Standard, "Velk Expanded Register File Banks",
     kFocusReads},
    {RegisterWindowKind::DalenAExternal, slot::kDspExternal, SlotVariant::Standard, "External Register Window",
     kFocusReads},
    {RegisterWindowKind::OrvoBStandard, slot::kOrvoBStandard, SlotVariant::Standard, "OrvoB Standard Registers",
     kFocusKeeps},
    {RegisterWindowKind::InternalIo, slot::kInternalIo, SlotVariant::Standard, "Internal IO Registers", kFocusReads},
    {RegisterWindowKind::OrvoNInternalIo, slot::kInternalIo, SlotVariant::OrvoNInternalIo, "Internal IO Registers",
     kFocusKeeps},
    {RegisterWindowKind::VelkPlusStandard, slot::kVelkPlusStandard, SlotVariant::Standard,
     "VelkPlus Standard Register Window", kFocusKeeps},
    {RegisterWindowKind::VelkPorts, slot::kVelkPorts, SlotVariant::Standard, "Ports Registers Window", kFocusKeeps},
    {RegisterWindowKind::VelkTimerCounter, slot::kVelkTimerCounter, SlotVariant::Standard,
     "Timer/Counter Registers Window", kFocusKeeps},
    {RegisterWindowKind::VelkWorking, slot::kVelkWorking, SlotVariant::Standard, "Working Register(R0-R15)",
     kFocusKeeps},
    {RegisterWindowKind::OrvoDWorking, slot::kOrvoDWorking, SlotVariant::Standard, "OrvoD Current Working Registers",
     kFocusKeeps},
    {RegisterWindowKind::OrvoDSets, slot::kOrvoDRegisterSets, SlotVariant::Standard,
     "OrvoD Primary and Auxiliary Register Sets.", kFocusKeeps},
    {RegisterWindowKind::OrvoNStandard, slot::kOrvoNStandard, SlotVariant::Standard, "Standard Registers Viewer",
     kFocusKeeps},
    // The Xtensa groups: the group number is also the chip's peripheral entry of the group's
    // registers. The AR windows read groups 12 and 13, the groups their tables describe.
    {RegisterWindowKind::XtensaGroup, slot::kFirstXtensa + 0, SlotVariant::Standard, "MAC16 Register Window", kFocusKeeps, 0},
    {RegisterWindowKind::XtensaGroup, slot::kFirstXtensa + 1, SlotVariant::Standard, "Core Register Window", kFocusKeeps, 1},
    {RegisterWindowKind::XtensaGroup, slot::kFirstXtensa + 2, SlotVariant::Standard, "Debug Register Window", kFocusKeeps, 2},
    {RegisterWindowKind::XtensaGroup, slot::kFirstXtensa + 3, SlotVariant::Standard, "Interrupt Register Window", kFocusKeeps, 3},
    {RegisterWindowKind::XtensaGroup, slot::kFirstXtensa + 4, SlotVariant::Standard, "Windowed Register Window", kFocusKeeps, 4},
    {RegisterWindowKind::XtensaGroup, slot::kFirstXtensa + 5, SlotVariant::Standard, "GPIO Register Window", kFocusKeeps, 5},
    {RegisterWindowKind::XtensaGroup, slot::kFirstXtensa + 6, SlotVariant::Standard, "PWM/SSP Register Window", kFocusKeeps, 6},
    {RegisterWindowKind::XtensaGroup, slot::kFirstXtensa + 7, SlotVariant::Standard, "Memory Ctrl Register Window", kFocusKeeps, 7},
    {RegisterWindowKind::XtensaGroup, slot::kFirstXtensa + 8, SlotVariant::Standard, "RTC Register Window", kFocusKeeps, 8},
    {RegisterWindowKind::XtensaGroup, slot::kFirstXtensa + 9, SlotVariant::Standard, "UZI0001 Register Window", kFocusKeeps, 9},
    {RegisterWindowKind::XtensaGroup, slot::kFirstXtensa + 10, SlotVariant::Standard, "UZI1011RegisterWindow", kFocusKeeps, 10},
    {RegisterWindowKind::XtensaGroup, slot::kFirstXtensa + 11, SlotVariant::Standard, "Timer Register Window", kFocusKeeps, 11},
    {RegisterWindowKind::XtensaGroup, slot::kFirstXtensa + 12, SlotVariant::Standard, "AR0 To AR31 Registers", kFocusKeeps, 12},
    {RegisterWindowKind::XtensaGroup, slot::kFirstXtensa + 13, SlotVariant::Standard, "AR32 To AR63 Registers", kFocusKeeps, 13},
};

// The row of a kind; of a slot too where several windows share the kind.
const KindRow& RowOf(RegisterWindowKind kind, int slotNumber) {
    // A negative slot matches any row of the kind, which is enough for the kinds that have a
    // single row.
    for (const KindRow& row : kKinds)
        if (row.kind == kind && (slotNumber < 0 || row.slot == slotNumber)) return row;
    // A slot that fits no row of the kind still yields the kind's first row; for XtensaGroup that
    // is group 0.
    for (const KindRow& row : kKinds)
        if (row.kind == kind) return row;
    return kKinds[0];
}

// The current set, then four pairs of primary and auxiliary sets: 1 + 4 * 2 tabs.
constexpr int kOrvoDSets = 9;
// Name widths (the "=" column) of the memory-mapped windows.
constexpr int kVelkNameWidth = 4, kVelkPlusNameWidth = 6, kPortsNameWidth = 8, kExternalNameWidth = 4,
              kInternalIoNameWidth = 5;
// Bits 0 to 7, one for each row that ExternalRows fills.
constexpr uint32_t kAllExternalRows = 0xFF;

// One hexadecimal digit covers banks 0 to 15: bank 10 reads "Bank A".
std::string HexBankCaption(int bank) {
    char text[16];
    std::snprintf(text, sizeof text, "Bank %.1X", bank);
    return text;
}

// Decimal and without a space: bank 10 reads "Bank10".
std::string DecimalBankCaption(int bank) { return "Bank" + std::to_string(bank); }

std::string OrvoDCaption(int tab) {
    if (tab == 0) return "Current Bank";
    char text[32];
    // Odd tabs are primary sets and even ones auxiliary, two tabs to a set number: tab 3 gives (3
    // - 1) / 2, "Primary 1", and tab 8 gives (8 - 2) / 2, "Auxiliary 3".
    if (tab % 2 == 1)
        std::snprintf(text, sizeof text, "Primary %.1X", (tab - 1) / 2);
    else
        std::snprintf(text, sizeof text, "Auxiliary %.1X", (tab - 2) / 2);
    return text;
}

// DalenA's external registers ext0-ext7 of one bank.
MemMapRows ExternalRows() {
    // A row's address is the register's number, not a place in memory: ext3 gets index 3, address
    // 3 and bit 0x08. Rows past the eighth, if the type has them, stay as constructed.
    MemMapRows rows;
    for (int j = 0; j < 8; ++j) {
        RegisterRow& r = rows[static_cast<size_t>(j)];
        r.name = "ext" + std::to_string(j);
        r.index = j;
        r.address = static_cast<uint32_t>(j);
        r.size = 0;
        r.bit = 1u << j;
    }
    return rows;
}

}  // namespace

// The variant has to match too, because InternalIo and OrvoNInternalIo share one slot. A slot that
// is in no row gives nullopt, so the caller can tell that it is not a register window.
std::optional<RegisterWindowKind> RegisterWindowKindOf(const SlotSpec& spec) {
    for (const KindRow& row : kKinds)
        if (row.slot == spec.slot && row.variant == spec.variant) return row.kind;
    return std::nullopt;
}

// The slot number matters only where several windows share the kind: it picks the Xtensa group and
// its caption. The types of the masks made here must agree with the casts in Configure, LoadBank
// and IsExtRegisterDualBuffered, which rely on the kind alone.
RegisterWindowModel::RegisterWindowModel(RegisterWindowKind kind, int slotNumber)
    : kind_(kind), group_(RowOf(kind, slotNumber).group), header_(RowOf(kind, slotNumber).header) {
    // Adds mask and caption for a bank in the same pass, so that index b means bank b in both, and
    // creates the tabs last. Only kinds built through this helper have tabs_; the other methods
    // test it to tell banked windows from single ones.
    auto banks = [this](int count, auto make, auto caption) {
        for (int b = 0; b < count; ++b) {
            masks_.push_back(make(b));
            captions_.push_back(caption(b));
        }
        tabs_.emplace(count);
    };
    switch (kind) {
        case RegisterWindowKind::OrvoNStandard: masks_.push_back(std::make_unique<OrvoNStandardMask>()); break;
        case RegisterWindowKind::OrvoBStandard: masks_.push_back(std::make_unique<OrvoBStandardMask>()); break;
        case RegisterWindowKind::DalenACpu: masks_.push_back(std::make_unique<DalenACpuMask>()); break;
        case RegisterWindowKind::VelkStandard:
            masks_.push_back(std::make_unique<VelkStandardMask>(kVelkNameWidth));
            break;
        case RegisterWindowKind::VelkPlusStandard:
            masks_.push_back(std::make_unique<VelkStandardMask>(kVelkPlusNameWidth));
            break;
        case RegisterWindowKind::VelkPorts:
        case RegisterWindowKind::VelkTimerCounter: masks_.push_back(std::make_unique<MemMapMask>(kPortsNameWidth)); break;
        case RegisterWindowKind::VelkWorking: masks_.push_back(std::make_unique<VelkWorkingMask>()); break;
        case RegisterWindowKind::OrvoDWorking: masks_.push_back(std::make_unique<OrvoDMask>(0)); break;
        case RegisterWindowKind::OrvoDSets:
            banks(kOrvoDSets, [](int b) { return std::make_unique<OrvoDMask>(b); }, OrvoDCaption);
            break;
        case RegisterWindowKind::VelkExpanded:
            banks(kBankCount, [](int b) { return std::make_unique<ExpandedBankMask>(b); }, HexBankCaption);
            break;
        case RegisterWindowKind::DalenAExternal:
            banks(
                kBankCount,
                [](int b) {
                    // These rows are the same for every device, so they are set once here;
                    // Configure sets only the register mask again.
                    auto mask = std::make_unique<ExternalBankMask>(b, kExternalNameWidth);
                    mask->SetRows(ExternalRows());
                    mask->SetRegisterMask(kAllExternalRows);
                    return mask;
                },
                HexBankCaption);
            break;
        case RegisterWindowKind::InternalIo:
            // These masks get no rows yet: LoadBank fills them from the device's peripherals at
            // each configuration.
            banks(kBankCount, [](int b) { return std::make_unique<ExternalBankMask>(b, kInternalIoNameWidth); },
                  DecimalBankCaption);
            break;
        case RegisterWindowKind::OrvoNInternalIo:
            banks(kBankCount, [](int b) { return std::make_unique<OrvoNInternalIoMask>(b); }, DecimalBankCaption);
            break;
        case RegisterWindowKind::XtensaGroup: masks_.push_back(std::make_unique<XtensaGroupMask>(group_)); break;
    }
}

int RegisterWindowModel::HeaderId() const {
    if (kind_ == RegisterWindowKind::OrvoNStandard) return kOrvoNHeaderId;
    return kind_ == RegisterWindowKind::XtensaGroup ? kXtensaHeaderId : kRegisterHeaderId;
}

// The masks of a banked window take consecutive ids from kRegisterMaskId, in bank order.
int RegisterWindowModel::MaskId(int mask) const {
    return kind_ == RegisterWindowKind::OrvoDWorking ? kOrvoDWorkingMaskId : kRegisterMaskId + mask;
}

// A window without tabs counts as bank 0. The expanded bank window passes a value of its own for
// the case that no bank is current, so callers must compare against the constant that goes with
// the kind.
int RegisterWindowModel::GetCurrentBank() const {
    if (!tabs_) return 0;
    return tabs_->CurrentBank(kind_ == RegisterWindowKind::VelkExpanded ? kNoExpandedBank : kNoBank);
}

RegisterMask* RegisterWindowModel::CurrentMask() {
    if (!tabs_) return masks_.front().get();
    // With -1 passed for "no bank", a negative answer becomes a null mask; callers have to test
    // for it.
    const int bank = tabs_->CurrentBank(-1);
    return bank >= 0 ? masks_[static_cast<size_t>(bank)].get() : nullptr;
}

// Reaches the banks out of view as well, and reads nothing from the target.
void RegisterWindowModel::ClearValues() {
    for (auto& mask : masks_) mask->ClearChanges();
}

void RegisterWindowModel::SetOffline(bool offline) {
    for (auto& mask : masks_) {
        mask->SetOffline(offline);
        // The rebuild comes after the flag, so that the mask's picture is made under the new
        // state.
        mask->Rebuild();
    }
}

// Passes valuesValid_ on as the choice whether changed values are marked against the ones held
// before.
void RegisterWindowModel::Refresh(RegisterAccess& access) {
    if (kind_ == RegisterWindowKind::OrvoDSets) {
        // The register sets are all read at once, whichever tab is in view; the other banked kinds
        // read only the current bank, and nothing when no bank is current.
        for (auto& mask : masks_) mask->Refresh(access, valuesValid_);
        return;
    }
    if (RegisterMask* mask = CurrentMask()) mask->Refresh(access, valuesValid_);
}

void RegisterWindowModel::SetCharsPerRow(int chars) {
    for (auto& mask : masks_) mask->SetCharsPerRow(chars);
}

void RegisterWindowModel::Resize(RegisterAccess& access, int chars) {
    // The width is set before the reads, so that they rebuild the masks at the new one. Zero or
    // less keeps the old width, but the banks are still read, without change marks.
    if (chars > 0) SetCharsPerRow(chars);
    // Every bank with a tab, not only the one in view; a bank without a tab is never read.
    for (int m = 0; m < MaskCount(); ++m)
        if (!tabs_ || tabs_->IsPresent(m)) masks_[static_cast<size_t>(m)]->Refresh(access, false);
}

// Looking up by kind alone is enough here, because the rows that share a kind all have the same
// focus setting.
bool RegisterWindowModel::ReadsOnFocus() const { return RowOf(kind_, -1).focus == kFocusReads; }

// True means that a read was made, which is the window's cue to show the model anew; it does not
// tell whether the target answered. A bank whose tab is gone is refused, in keeping with Resize.
bool RegisterWindowModel::FocusMask(RegisterAccess& access, int mask) {
    if (!ReadsOnFocus() || mask < 0 || mask >= MaskCount()) return false;
    if (tabs_ && !tabs_->IsPresent(mask)) return false;
    masks_[static_cast<size_t>(mask)]->Refresh(access, false);
    return true;
}

// Fills one internal I/O bank from its peripheral. A null peripheral empties the bank: no rows, a
// register mask of 0 and the plain caption such as "Bank3", so nothing of an earlier device
// remains. The cast is unchecked, so only kinds whose masks are memory-mapped may come here.
void RegisterWindowModel::LoadBank(int bank, const PERIPHERALINFO* peripheral) {
    auto& mask = static_cast<MemMapMask&>(*masks_[static_cast<size_t>(bank)]);
    MemMapRows rows;
    const uint32_t registerMask = peripheral ? peripheral->registerMask : 0;
    for (int i = 0; i < kMemMapRows; ++i) {
        // Registers keep their bit position as row number, with gaps left blank: a mask of 0x05
        // fills rows 0 and 2 and leaves row 1 empty. The shift requires kMemMapRows to be at most
        // 32.
        if (!peripheral || !(registerMask & (1u << i))) continue;
        const REGISTERDESC& d = peripheral->registers[static_cast<size_t>(i)];
        // An entry may carry the no-register name although its mask bit is set; its row stays
        // blank too.
        if (d.name == REGISTERDESC::kNoRegister) continue;
        RegisterRow& r = rows[static_cast<size_t>(i)];
        r.name = d.name;
        r.index = i;
        r.bit = 1u << i;
        r.address = d.address;
        r.size = d.size;
        r.type = d.type;
    }
    mask.SetRows(rows);
    mask.SetRegisterMask(registerMask);
    captions_[static_cast<size_t>(bank)] = peripheral ? peripheral->name : DecimalBankCaption(bank);
}

// Applies a device's tables to the masks that the constructor made; no mask is added or removed.
// It can run again for another device, so each configured kind sets its tables or masks anew. No
// target access happens here: values come with the next Refresh.
void RegisterWindowModel::Configure(const RegisterWindowConfig& c) {
    // For the windows with one memory-mapped mask: replaces its rows, then says which of them the
    // device has.
    auto memMap = [this](const RegisterTable& table, uint32_t mask) {
        auto& m = static_cast<MemMapMask&>(*masks_.front());
        m.SetRows(RowsFromTable(table));
        m.SetRegisterMask(mask);
    };
    // The memory-mapped masks (DalenA's external banks, OrvoD's) take the emulator type and keep
    // their tables; the standard ones take their fixed tables back.
    switch (kind_) {
        case RegisterWindowKind::OrvoNStandard:  // not configured
        case RegisterWindowKind::VelkWorking: break;
        case RegisterWindowKind::OrvoBStandard:
            // The fixed table back, then the chip's registers of it.
            static_cast<OrvoBStandardMask&>(*masks_.front()).SetEmulatorType(c.emulatorType);
            masks_.front()->SetRegisterMask(c.registerMask);
            break;
        case RegisterWindowKind::OrvoDWorking:
            // Its rows are fixed: the emulator type changes nothing of them.
            masks_.front()->SetRegisterMask(c.registerMask);
            break;
        case RegisterWindowKind::DalenACpu:
            // The chip's register mask first: the fixed table comes back under it.
            masks_.front()->SetRegisterMask(c.registerMask);
            static_cast<DalenACpuMask&>(*masks_.front()).SetEmulatorType(c.emulatorType);
            break;
        case RegisterWindowKind::VelkStandard:
        case RegisterWindowKind::VelkPlusStandard: memMap(c.system, c.registerMask); break;
        case RegisterWindowKind::VelkPorts: memMap(c.ports, c.portsMask); break;
        case RegisterWindowKind::VelkTimerCounter: memMap(c.timer, c.timerMask); break;
        case RegisterWindowKind::VelkExpanded:
            // Bank 0 always stays.
            tabs_->Narrow(c.expandedBankMask | 1u);
            break;
        case RegisterWindowKind::DalenAExternal:
            // Unlike in the expanded window, no bit is added for bank 0.
            tabs_->Narrow(c.expandedBankMask);
            for (auto& mask : masks_) mask->SetRegisterMask(kAllExternalRows);
            break;
        case RegisterWindowKind::OrvoDSets:
            // The nine tabs stay for the window's life.
            for (auto& mask : masks_) mask->SetRegisterMask(c.registerMask);
            break;
        case RegisterWindowKind::InternalIo:
        case RegisterWindowKind::OrvoNInternalIo:
            // Every bank is loaded, absent ones with null: a peripheral mask of 0x0005 fills banks
            // 0 and 2 and empties the others. c.peripherals must hold an entry for each bit set,
            // since the index is not checked here.
            for (int b = 0; b < kBankCount; ++b)
                LoadBank(b, (c.peripheralMask & (1u << b)) ? &c.peripherals[static_cast<size_t>(b)] : nullptr);
            // The tabs are laid out at the first configuration only; later ones reselect the tab.
            if (!tabsBuilt_) tabs_->ShowOnly(c.peripheralMask & 0xFFFF);
            tabsBuilt_ = true;
            // Goes back to the tab that SaveActiveTab stored, so a caller that wants the tab kept
            // across a configuration saves it beforehand.
            tabs_->ActivateSaved();
            break;
        // The group number is checked against the list's size: with 12 entries, group 11 gets its
        // table and group 12 an empty one.
        case RegisterWindowKind::XtensaGroup:
            // Every configuration reloads the group's table; a peripheral entry the chip lacks
            // leaves the window empty.
            static_cast<XtensaGroupMask&>(*masks_.front())
                .LoadRegisterTable(group_ >= 0 && static_cast<size_t>(group_) < c.peripherals.size()
                                       ? c.peripherals[static_cast<size_t>(group_)].registers
                                       : RegisterTable{});
            break;
    }
    // Runs for every kind, the unconfigured ones included, once all rows and masks are in place,
    // so that no picture is built from a mix of old and new tables.
    for (auto& mask : masks_) mask->Rebuild();
}

// Only the two kinds whose tabs Configure narrows have them rebuilt here; OrvoD's sets are fixed
// and the internal I/O tabs are laid out once. The early return also keeps windows without tabs
// away from tabs_.
void RegisterWindowModel::RebuildBankTabs() {
    if (kind_ != RegisterWindowKind::VelkExpanded && kind_ != RegisterWindowKind::DalenAExternal) return;
    tabs_->RebuildAll();
    // The expanded bank window starts again on its first tab; the banked window keeps its index.
    if (kind_ == RegisterWindowKind::VelkExpanded) tabs_->SetActiveIndex(0);
}

// Does nothing for a window without tabs. Configure reads the saved tab back for the internal I/O
// kinds.
void RegisterWindowModel::SaveActiveTab() {
    if (tabs_) tabs_->SaveActive();
}

bool RegisterWindowModel::IsExtRegisterDualBuffered() const {
    // This test must come before the cast below, which is valid for this kind's mask only.
    if (kind_ != RegisterWindowKind::DalenACpu) return false;
    return static_cast<const DalenACpuMask&>(*masks_.front()).IsExtRegisterDualBuffered();
}

// Gives the address range that a bank's rows span. On false, start and size are left untouched, so
// the caller must not use them; that happens for a window without tabs, a bank out of range and a
// bank whose tab is gone.
bool RegisterWindowModel::ExternalRegisterBankRange(int bank, uint32_t& start, uint32_t& size) const {
    if (!tabs_ || bank < 0 || bank >= MaskCount() || !tabs_->IsPresent(bank)) return false;
    // Banked windows also hold masks of other types, so the cast is checked; a mask without
    // memory-mapped rows has no range to give.
    const auto* mask = dynamic_cast<const MemMapMask*>(masks_[static_cast<size_t>(bank)].get());
    if (!mask) return false;
    const BankSpan span = SpanOfRows(mask->Rows());
    start = span.start;
    size = span.count;
    return true;
}

}  // namespace nwb
