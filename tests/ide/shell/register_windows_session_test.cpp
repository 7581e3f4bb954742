// The register windows through the frame against the real simulators: a
// fixture project per family opened by the frame, its device's windows made
// by the docks, Connect, a debug session at a stop; every window read as
// the target's records say, marked red after a step, each row written and
// read back from the target; OrvoN's internal I/O banks from the shipped
// rows with the active tab kept across a reconnect; Velk's expanded banks
// with the register pointer restored after each read; the Xtensa group
// windows over the stand-in debugger. The windows are the plain register
// windows behind a headless shell.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "common/required.h"
#include "build_rig.h"
#include "common/velk_peripheral_registers.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/res/commands.h"
#include "ide/shell/frame_debug_side.h"
#include "ide/views/mem_mask.h"
#include "ide/views/register_window.h"
#include "ide/views/target_writes.h"
#include "project_frame.h"
#include "xtbridge/standin_fixture.h"

namespace regsession {
namespace {

namespace fs = std::filesystem;
namespace res = nwb::res;

// A register window with nothing to draw.
struct Shell final : nwb::RegisterWindow {
    Shell(nwb::RegisterWindowKind kind, nwb::RegisterAccess& access, int slot) : RegisterWindow(kind, access, slot) {}
    void ShowModel() override { ++shown; }
    int shown = 0;
    bool visible = false;
};

// A text control with no screen: no beep, no clipboard, eight rows a page.
class QuietMaskHost : public nwb::MaskHost {
public:
    void Beep() override {}
    void TextReplaced() override {}
    void CharReplaced(int) override {}
    int RowsPerPage() override { return 8; }
    bool SetClipboardText(const std::string&) override { return false; }
    std::optional<std::string> ClipboardText() override { return std::nullopt; }
};

// A memory window with nothing to draw: the dump over its own text model, 16 cells a row, as the
// memory dock drives it; a unit typed into as the dock hands a character to the dump.
class MemoryShell final : public nwb::MemoryWindow, public QuietMaskHost, public nwb::MemMaskHost {
public:
    // The slot's range and memory-space codes, offline, as the dock starts.
    MemoryShell(const nwb::SlotSpec& spec, nwb::MemoryServices& services) : mask(model, *this, services) {
        if (spec.base) mask.SetRangeStart(*spec.base);
        mask.SetRangeSize(spec.length);
        mask.SetReadCode(spec.readCode);
        mask.SetWriteCode(spec.writeCode);
        mask.SetOffline(true);
    }
    // DebugBar
    void ClearValues() override { mask.ClearModified(); }
    void SetValuesValid(bool valid) override { valuesValid = valid; }
    void SetOffline(bool offline) override { mask.SetOffline(offline); }
    void Refresh() override { mask.Refresh(); }
    void SetShowInDebug(bool show) override { showInDebug = show; }
    bool GetShowInDebug() const override { return showInDebug; }
    void SetTargetWrites(nwb::TargetWrites* w) override { writes = w; }
    // MemoryWindow
    void SetAddressMode(int) override {}
    void SetCellSize(int hexDigits) override {
        mask.SetDisplayWidth(hexDigits);
        mask.SetUnitWidth(hexDigits >= 4 ? 2 : 1);
    }
    void SetLength(uint32_t length) override { mask.SetRangeSize(length); }
    void SetBaseAddress(uint32_t base) override { mask.SetRangeStart(base); }
    void SetAddressWidth(int digits) override { mask.SetAddressWidth(digits); }
    void RefreshView() override { mask.ReloadAndShow(valuesValid); }
    void Reload() override { mask.InvalidateCache(); }
    void OnDownloadFile() override {}
    // MemMaskHost
    nwb::DumpMetrics Metrics() override { return {kColumns * 10, kRows * 10, 10, 10}; }
    int FirstVisibleLine() override { return first; }
    void SetFirstVisibleLine(int line) override { first = std::clamp(line, 0, std::max(mask.LoadedRows() - kRows, 0)); }
    void SetScrollBar(uint32_t, uint32_t, uint32_t) override {}
    void ShowAddressInBar(uint32_t) override {}
    void SetReadOnly(bool) override {}
    void Restyle() override {}
    void TargetWritten() override {
        if (writes) writes->RefreshAfterTargetWrite(this);
    }

    // The unit at an address brought into view and its digits typed over, one key at a time.
    void TypeUnit(uint32_t address, const std::string& digits) {
        ASSERT_TRUE(mask.GoToAddress(address - mask.GetRangeStart())) << address;
        const uint32_t index = address - mask.GetRangeStart() - mask.WindowStart();
        const auto perRow = static_cast<uint32_t>(mask.UnitsPerRow());
        model.SetCaret(static_cast<int>(index / perRow) * mask.RowLength() + mask.AddressWidth() + 1 +
                       (mask.DisplayWidth() + 1) * static_cast<int>(index % perRow));
        for (const char c : digits) mask.HandleChar(static_cast<char32_t>(c));
    }
    // The unit the dump shows at an address (brought into view through the window's cache).
    uint32_t Shown(uint32_t address) {
        EXPECT_TRUE(mask.GoToAddress(address - mask.GetRangeStart())) << address;
        return mask.GetUnitValue(address - mask.GetRangeStart());
    }

    static constexpr int kColumns = 96;
    static constexpr int kRows = 8;  // as the control's page
    nwb::MaskModel model{*this};
    nwb::NrMemMask mask;
    nwb::TargetWrites* writes = nullptr;
    int first = 0;
    bool valuesValid = false, showInDebug = false, visible = false;
};

class ShellDocks final : public nwb::WindowSetDocks {
public:
    // With `memory`, the memory windows are made too, over those services.
    explicit ShellDocks(nwb::RegisterAccess& access, nwb::MemoryServices* memory = nullptr)
        : access_(access), memory_(memory) {}
    bool Offers(nwb::WindowKind kind) const override {
        return kind == nwb::WindowKind::Register || (kind == nwb::WindowKind::Memory && memory_);
    }
    nwb::MemoryWindow* CreateMemoryWindow(const nwb::SlotSpec& spec) override {
        if (!memory_) return nullptr;
        auto& shell = memories[spec.slot];
        shell = std::make_unique<MemoryShell>(spec, *memory_);
        return shell.get();
    }
    nwb::CodeListingWindow* CreateCodeListingWindow(const nwb::SlotSpec&) override { return nullptr; }
    nwb::DebugBar* CreateRegisterWindow(const nwb::SlotSpec& spec) override {
        const auto kind = nwb::RegisterWindowKindOf(spec);
        if (!kind) return nullptr;
        auto& shell = shells[spec.slot];
        shell = std::make_unique<Shell>(*kind, access_, spec.slot);
        shell->Model().SetCharsPerRow(200);
        return shell.get();
    }
    nwb::WatchVariableWindow* CreateWatchWindow(const nwb::SlotSpec&) override { return nullptr; }
    nwb::CSymbolWatchWindow* CreateCSymbolWatchWindow(const nwb::SlotSpec&) override { return nullptr; }
    nwb::CallStackWindow* CreateCallStackWindow(const nwb::SlotSpec&) override { return nullptr; }
    void DestroyWindow(nwb::DebugBar* window) override {
        for (auto& [slot, shell] : shells)
            if (shell.get() == window) shell.reset();
        for (auto& [slot, shell] : memories)
            if (shell.get() == window) shell.reset();
    }
    bool IsWindowVisible(const nwb::DebugBar* window) const override {
        if (const auto* memory = dynamic_cast<const MemoryShell*>(window)) return memory->visible;
        return dynamic_cast<const Shell*>(window)->visible;
    }
    void ShowControlBar(nwb::DebugBar* window, bool show) override {
        if (auto* memory = dynamic_cast<MemoryShell*>(window))
            memory->visible = show;
        else
            dynamic_cast<Shell*>(window)->visible = show;
    }
    nwb::LayoutOutcome SaveLayout(const std::string&) override { return {true, {}}; }
    nwb::LayoutOutcome LoadLayout(const std::string&) override { return {}; }

    Shell* Window(int slot) { return shells.count(slot) ? shells[slot].get() : nullptr; }
    MemoryShell* Memory(int slot) { return memories.count(slot) ? memories[slot].get() : nullptr; }
    std::map<int, std::unique_ptr<Shell>> shells;
    std::map<int, std::unique_ptr<MemoryShell>> memories;

private:
    nwb::RegisterAccess& access_;
    nwb::MemoryServices* memory_;
};

struct Family {
    const char* name;
    const char* chip;
    const char* emulator;
};

class RegisterWindowsSession : public ::testing::Test {
protected:
    // withMemory: the memory windows are made as well.
    void Open(const Family& family, const std::string& extraSql = "", bool withMemory = false) {
        rig = std::make_unique<buildtest::Rig>("proj",
                                               "UPDATE Families SET SimulatorPort = " + std::to_string(simtest::FreePort()) +
                                                   " WHERE FamilyName = '" + family.name + "';\n" + extraSql,
                                               false);
        for (const auto& entry : fs::directory_iterator(NV_BIN_DIR)) {
            const fs::path target = fs::path(rig->programFolder) / entry.path().filename();
            const std::string name = entry.path().filename().string();
            if (fs::exists(target) || name.rfind("nwb", 0) == 0 || name.find("test") != std::string::npos) continue;
            fs::create_symlink(entry.path(), target);
        }
        docks = std::make_unique<ShellDocks>(rig->frame->Debug().Registers(),
                                             withMemory ? &rig->frame->Debug().MemoryWindowServices() : nullptr);
        rig->frame->Debug().Windows().SetDocks(docks.get());
        rig->frame->ProjectCommands().SetProjectView(nullptr);
        const std::string workspace = shelltest::WriteTestWorkspace(
            rig->ui, rig->programFolder, rig->projectFolder, "demo", {}, nwb::kProjectApp, family.chip, family.emulator);
        ASSERT_TRUE(rig->frame->OpenProject(workspace));
    }
    void TearDown() override {
        if (!rig) return;
        if (rig->frame->IsConnected()) RunUntil(res::ID_DISCONNECT, [&] { return !rig->frame->IsConnected(); });
        rig->frame->Debug().Windows().SetDocks(nullptr);
    }
    nwb::NrDebugCommands& Group() { return rig->frame->DebugCommands(); }
    // The registers the windows read and write, through the face they use.
    nwb::RegisterAccess& Registers() { return rig->frame->Debug().Registers(); }
    // A set's units as the windows read them; all of them or the test fails.
    std::vector<uint32_t> Read(const nwb::RegisterTransfer& transfer, size_t units) {
        std::vector<uint32_t> out(units);
        EXPECT_EQ(Registers().Read(transfer, out), static_cast<int>(units));
        return out;
    }
    bool RunUntil(unsigned command, const std::function<bool()>& done, int ms = 30000) {
        if (command != 0) {
            EXPECT_TRUE(rig->frame->OnCommand(command)) << command;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            rig->dispatcher.Pump(5);
        }
        return true;
    }
    // Connected and in a debug session at a stop.
    void ConnectAndStop() {
        ASSERT_TRUE(RunUntil(res::ID_CONNECT, [&] { return rig->frame->IsConnected(); }));
        Group().EnterDebugMode();
        ASSERT_TRUE(Group().Session().IsHalted());
    }
    // Shows a window through its View command.
    Shell& Show(unsigned command, int slot) {
        Shell& shell = testreq::Required(docks->Window(slot), "the window of slot " + std::to_string(slot));
        rig->frame->OnCommand(command);
        EXPECT_TRUE(shell.visible);
        return shell;
    }
    // One instruction, and the frame's refresh after a stop.
    void Step() {
        ASSERT_NE(Group().SendCommand(targetconn::code::kStep), 0);
        rig->frame->Debug().Windows().RefreshDebugWindows();
    }
    void EditEveryCell(Shell& window, int& edited);
    // Debug > Update values.
    void UpdateValues() { EXPECT_TRUE(rig->frame->OnCommand(res::ID_DEBUG_UPDATE_VALUES)); }
    static void Type(Shell& shell, int row, const std::string& text) {
        nwb::RegisterMask& mask = *shell.Model().CurrentMask();
        const int at = mask.ValuePosFromRow(row);
        ASSERT_GE(at, 0) << row;
        for (size_t i = 0; i < text.size(); ++i) ASSERT_TRUE(shell.TypeCharacter(at + static_cast<int>(i), text[i])) << row;
    }
    static std::string Hex(uint32_t value, int digits) {
        char text[16];
        std::snprintf(text, sizeof text, "%0*x", digits, value);
        return text;
    }
    static std::vector<uint32_t> RedRows(nwb::RegisterMask& mask) {
        std::vector<uint32_t> rows;
        for (const nwb::ColourRun& run : mask.Colours())
            if (run.rgb == nwb::kChangedColour) rows.push_back(static_cast<uint32_t>(mask.RowFromCharPos(run.position)));
        return rows;
    }

    std::unique_ptr<buildtest::Rig> rig;
    std::unique_ptr<ShellDocks> docks;
};

const Family kOrvoN{"OrvoN", "OrvoNB", "OrvoN Simulator"};
const Family kOrvoB{"OrvoB", "OrvoBTL", "OrvoB Simulator"};
const Family kVelk{"Velk", "Velk", "Velk Simulator"};
const Family kVelkPlus{"VelkPlus", "VelkPlus", "VelkPlus Simulator"};
const Family kXtensa{"Xtensa", "XT1040", "Xtensa Simulator"};

// The OrvoN standard window's units: row, field of the record, digits.
struct OrvoNField {
    int row;
    int field;
    int digits;
};
constexpr OrvoNField kOrvoNFields[] = {{2, 1, 8},  {3, 2, 8},  {4, 3, 8},   {7, 5, 8},   {8, 6, 8},   {9, 7, 8},
                                       {10, 8, 8}, {11, 9, 8}, {12, 10, 4}, {13, 11, 8}, {14, 12, 8}, {15, 13, 2},
                                       {16, 14, 2}};

TEST_F(RegisterWindowsSession, OrvoNStandardRegistersAndInternalIo) {
    // A second peripheral so that the kept tab can be told from the first.
    Open(kOrvoN,
         "INSERT INTO \"OrvoN Peripherals\" VALUES (1, 'Ports', 150, 153, 15, 'OrvoN Timer Registers');\n"
         "UPDATE \"OrvoN family\" SET \"Peripheral Mask\" = 3 WHERE \"Chip ID\" = 'OrvoNB';\n");
    ASSERT_TRUE(docks->Window(42) && docks->Window(18));
    EXPECT_EQ(docks->Window(18)->Model().Kind(), nwb::RegisterWindowKind::OrvoNInternalIo);
    ConnectAndStop();
    Shell& standard = Show(res::ID_VIEW_ORVON_STANDARD_REGISTERS, 42);
    nwb::RegisterMask& mask = *standard.Model().CurrentMask();
    EXPECT_FALSE(mask.IsOffline());

    // After a step the window equals the record of command 9; from the second stop after the
    // window opened (its values valid), the changed PC in red.
    Step();
    EXPECT_TRUE(RedRows(mask).empty());
    Step();
    const nwb::RegisterTransfer record{nwb::RegisterSet::OrvoNRecord};
    std::vector<uint32_t> regs = Read(record, nwb::kOrvoNRecordUnits);
    for (const OrvoNField& f : kOrvoNFields)
        EXPECT_EQ(mask.Values()[static_cast<size_t>(f.row)], Hex(regs[f.field], f.digits)) << "row " << f.row;
    // A simulator target: A the high byte of AF.
    EXPECT_EQ(mask.Values()[0], Hex((regs[0] >> 8) & 0xFF, 2));
    EXPECT_EQ(mask.Values()[1], Hex(regs[0] & 0xFF, 2));
    EXPECT_EQ(RedRows(mask), (std::vector<uint32_t>{14}));

    // Each row written and read back from the target.
    for (const OrvoNField& f : kOrvoNFields) {
        if (f.field == 12 || f.field == 11) continue;  // the program counter and SPL below
        // The processor's registers hold 24 bits.
        const uint32_t width = f.digits >= 8 ? 0x00FFFFFFu : (1u << (4 * f.digits)) - 1;
        const std::string value = Hex((0x13579bdfu ^ static_cast<uint32_t>(f.row)) & width, f.digits);
        Type(standard, f.row, value);
        regs = Read(record, nwb::kOrvoNRecordUnits);
        EXPECT_EQ(Hex(regs[f.field], f.digits), value) << "row " << f.row;
    }
    Type(standard, 14, "00000200");
    Type(standard, 13, "0000fff0");
    Type(standard, 0, "a5");
    Type(standard, 1, "42");
    regs = Read(record, nwb::kOrvoNRecordUnits);
    EXPECT_EQ(regs[12], 0x200u);
    EXPECT_EQ(regs[11], 0xfff0u);
    EXPECT_EQ(regs[0] & 0xFFFF, 0xa542u) << "A high, F low on a simulator";
    // ADL: the mode byte.
    Type(standard, 17, "00");
    EXPECT_EQ(Read(record, nwb::kOrvoNRecordUnits)[15] & 1, 0u);
    Type(standard, 17, "01");
    EXPECT_EQ(Read(record, nwb::kOrvoNRecordUnits)[15] & 1, 1u);

    // Internal I/O: the banks of the shipped peripheral rows, a register written and read back.
    Shell& io = Show(res::ID_VIEW_ORVON_INTERNAL_IO, 18);
    const nwb::RegisterWindowModel& ioModel = io.Model();
    ASSERT_EQ(ioModel.Tabs().Banks(), (std::vector<int>{0, 1}));
    EXPECT_EQ(ioModel.Caption(0), "Timers");
    nwb::RegisterMask& timers = *io.Model().CurrentMask();
    ASSERT_EQ(timers.CellCount(), 18);
    Type(io, 3, "5a");
    EXPECT_EQ(Read({nwb::RegisterSet::OrvoNInternalIo, 128}, 18)[3], 0x5au);
    io.Refresh();
    EXPECT_EQ(timers.Values()[3], "5a");
    // A resize reads the bank not in view too: a register of the second bank changed on the
    // target shows without a stop.
    const auto& ports = static_cast<const nwb::MemMapMask&>(io.Model().Mask(1));
    ASSERT_EQ(io.Model().GetCurrentBank(), 0);
    ASSERT_TRUE(nwb::WriteUnit(Registers(), {nwb::RegisterSet::OrvoNInternalIo, ports.Rows()[0].address, 0, 1}, 0x3c));
    io.Resize(120);
    EXPECT_EQ(ports.Values()[0], "3c");
    EXPECT_EQ(timers.Values()[3], "5a");

    // The active tab is kept across a reconnect.
    io.SelectTab(1);
    EXPECT_EQ(io.Model().GetCurrentBank(), 1);
    ASSERT_TRUE(RunUntil(res::ID_DISCONNECT, [&] { return !rig->frame->IsConnected(); }));
    io.Model().Tabs().SetActiveIndex(0);
    ASSERT_TRUE(RunUntil(res::ID_CONNECT, [&] { return rig->frame->IsConnected(); }));
    EXPECT_EQ(io.Model().GetCurrentBank(), 1);
    EXPECT_TRUE(rig->ui.boxes.empty()) << testing::PrintToString(rig->BoxTexts());
}

TEST_F(RegisterWindowsSession, OrvoBRegistersAndInternalIo) {
    Open(kOrvoB);
    // Another table before Connect: the configuration after Connect brings the fixed one back.
    ASSERT_TRUE(docks->Window(17));
    auto& orvoB = static_cast<nwb::OrvoBStandardMask&>(docks->Window(17)->Model().Mask(0));
    orvoB.SetRegisterTable(nwb::OrvoBStandardMask::FixedTable().first(2));
    ASSERT_EQ(orvoB.CellCount(), 2);
    ConnectAndStop();
    Shell& standard = Show(res::ID_VIEW_ORVOB_STANDARD_REGISTERS, 17);
    nwb::RegisterMask& mask = *standard.Model().CurrentMask();
    ASSERT_EQ(mask.CellCount(), 22);
    Step();
    const nwb::RegisterTransfer record{nwb::RegisterSet::OrvoBRecord};
    Step();
    targetconn::tagOrvoBRegs regs = nwb::OrvoBFromUnits(Read(record, nwb::kOrvoBRecordUnits));
    EXPECT_EQ(mask.Values()[21], Hex(regs.pc, 4));
    EXPECT_EQ(mask.Values()[20], Hex(regs.sp, 4));
    EXPECT_EQ(RedRows(mask), (std::vector<uint32_t>{21}));
    // All 22 written and read back.
    for (int row = 0; row < 22; ++row) {
        const std::string value = row >= 18 ? Hex(0x1200u + static_cast<uint32_t>(row), 4) : Hex(0x30u + static_cast<uint32_t>(row), 2);
        Type(standard, row, value);
    }
    regs = nwb::OrvoBFromUnits(Read(record, nwb::kOrvoBRecordUnits));
    standard.Refresh();
    for (int row = 0; row < 22; ++row) {
        const std::string value = row >= 18 ? Hex(0x1200u + static_cast<uint32_t>(row), 4) : Hex(0x30u + static_cast<uint32_t>(row), 2);
        EXPECT_EQ(mask.Values()[static_cast<size_t>(row)], value) << row;
    }
    EXPECT_EQ(regs.a2, 0x38);
    EXPECT_EQ(regs.pc, 0x1215);

    // Internal I/O: the shipped timers, by address through the window's bank range.
    Shell& io = Show(res::ID_VIEW_INTERNAL_IO, 18);
    ASSERT_EQ(io.Model().Tabs().Banks(), (std::vector<int>{0}));
    nwb::RegisterMask& timers = *io.Model().CurrentMask();
    ASSERT_EQ(timers.CellCount(), 9);
    Type(io, 2, "a1");
    // The expanded memory from the bank's first address, as the internal I/O reads it.
    EXPECT_EQ(Read({nwb::RegisterSet::OrvoNInternalIo, 12}, 9)[2], 0xa1u);
    io.Refresh();
    EXPECT_EQ(timers.Values()[2], "a1");
    // The bank's control taking the focus reads the bank again.
    ASSERT_TRUE(nwb::WriteUnit(Registers(), {nwb::RegisterSet::OrvoNInternalIo, 12 + 2, 0, 1u << 14}, 0xb2));
    EXPECT_EQ(timers.Values()[2], "a1");
    io.FocusMask(0);
    EXPECT_EQ(timers.Values()[2], "b2");
    EXPECT_TRUE(rig->ui.boxes.empty()) << testing::PrintToString(rig->BoxTexts());
}

// `units`: the Velk standard set as the window reads it.
void VelkWindows(Shell& standard, const std::vector<uint32_t>& units) {
    nwb::RegisterMask& mask = *standard.Model().CurrentMask();
    // The PC pair shows its high byte first.
    char pc[16];
    std::snprintf(pc, sizeof pc, "%02x%02x", units[1] & 0xFFu, units[0] & 0xFFu);
    EXPECT_EQ(mask.Values()[0], pc);
}

TEST_F(RegisterWindowsSession, VelkAndVelkPlusWindows) {
    for (const Family& family : {kVelk, kVelkPlus}) {
        SCOPED_TRACE(family.name);
        Open(family);
        ConnectAndStop();
        const bool plus = std::string(family.name) == "VelkPlus";
        Shell& standard = Show(plus ? res::ID_VIEW_VELKPLUS_STANDARD_REGISTERS : res::ID_VIEW_VELK_STANDARD_REGISTERS,
                               plus ? 19 : 13);
        nwb::RegisterMask& mask = *standard.Model().CurrentMask();
        // The PC cell, then the control registers of the shipped table: the Velk's sp pair, its 14
        // other control registers and its four ports; the VelkPlus's one-byte sp and its six others.
        ASSERT_EQ(mask.CellCount(), plus ? 8 : 20);
        Step();
        Step();
        VelkWindows(standard, Read({nwb::RegisterSet::VelkStandard}, nwb::kVelkStandardUnits));
        EXPECT_EQ(RedRows(mask), (std::vector<uint32_t>{0}));
        // The program counter in one command; the Velk's stack pointer pair low byte first, the
        // VelkPlus's one byte alone.
        Type(standard, 0, "0123");
        EXPECT_EQ(Group().ReadPC(), 0x123u);
        if (plus) {
            ASSERT_TRUE(nwb::WriteUnit(Registers(), {nwb::RegisterSet::RegisterFile, 254}, 0x33));
            Type(standard, 2, "80");
            EXPECT_EQ(Read({nwb::RegisterSet::RegisterFile, 254}, 2), (std::vector<uint32_t>{0x33, 0x80}));
        } else {
            Type(standard, 2, "0e80");
            EXPECT_EQ(Read({nwb::RegisterSet::RegisterFile, 254}, 2), (std::vector<uint32_t>{0x0e, 0x80}));
        }

        // Working registers follow the register pointer.
        Shell& working = Show(res::ID_VIEW_WORKING_REGISTERS, 22);
        const uint32_t rp = 0x20;
        ASSERT_TRUE(nwb::WriteUnit(Registers(), {nwb::RegisterSet::RegisterFile, 253}, rp));
        working.Refresh();
        Type(working, 5, "6c");
        EXPECT_EQ(Read({nwb::RegisterSet::RegisterFile, 0x25}, 1)[0], 0x6cu);

        // Ports from the shipped table, through the register file.
        Shell& ports = Show(res::ID_VIEW_PORTS_REGISTERS, 20);
        EXPECT_EQ(ports.Model().CurrentMask()->CellCount(), plus ? 8 : 4);

        // The expanded banks (the Velk's 256-byte file has bank 0 only, which always keeps its
        // tab): the register pointer is back after each read.
        if (Shell* expanded = docks->Window(14)) {
            rig->frame->OnCommand(res::ID_VIEW_VELK_EXPANDED_REGISTERS);
            EXPECT_EQ(expanded->Model().Tabs().Banks(), std::vector<int>{0});
            expanded->SelectTab(0);
            EXPECT_EQ(expanded->Model().GetCurrentBank(), 0);
            EXPECT_EQ(Read({nwb::RegisterSet::RegisterFile, 253}, 1)[0], rp);
            // (Registers 0-3 are the ports, whose reads are the pins.)
            Type(*expanded, 5, "3c");
            expanded->Refresh();
            EXPECT_EQ(expanded->Model().CurrentMask()->Values()[5], "3c");
            EXPECT_EQ(Read({nwb::RegisterSet::RegisterFile, 253}, 1)[0], rp);
        } else {
            EXPECT_TRUE(plus) << "Velk lists the expanded register window";
        }
        EXPECT_TRUE(rig->ui.boxes.empty()) << testing::PrintToString(rig->BoxTexts());
        TearDown();
        rig.reset();
    }
}


// The ports and timer/counter windows of both Velk chips: a program writes a value of its own to
// every listed register; each row shows the simulator's byte at that register's address, and a
// value typed into a row changes that one register and no other byte of the register file.
TEST_F(RegisterWindowsSession, VelkPortAndTimerWindowsAreTheChipsRegisters) {
    const struct {
        Family family;
        const velkregs::ChipRegisters& facts;
    } chips[] = {{kVelk, velkregs::kVelk}, {kVelkPlus, velkregs::kVelkPlus}};
    const struct {
        unsigned command;
        int slot;
        velkregs::Registers velkregs::ChipRegisters::*registers;
    } windows[] = {{res::ID_VIEW_PORTS_REGISTERS, nwb::slot::kVelkPorts, &velkregs::ChipRegisters::ports},
                   {res::ID_VIEW_TIMER_COUNTER_REGISTERS, nwb::slot::kVelkTimerCounter,
                    &velkregs::ChipRegisters::timers}};
    constexpr uint32_t kProgram = 0x100;
    constexpr uint8_t kLoadImmediate = 0xE6;  // LD R, #value
    for (const auto& chip : chips) {
        const std::string name = chip.facts.chip;
        SCOPED_TRACE(name);
        Open(chip.family);
        ConnectAndStop();
        // The program: each register of both windows loaded with a value of its own, interrupts
        // left off (bit 7 clear), in the register bank the tables name (the pointer's bank 0).
        ASSERT_TRUE(nwb::WriteUnit(Registers(), {nwb::RegisterSet::RegisterFile, 253}, 0));
        std::map<uint32_t, uint32_t> wrote;
        std::vector<uint16_t> code;
        for (const auto& w : windows)
            for (const auto& [reg, address] : chip.facts.*w.registers) {
                if (wrote.count(address)) continue;
                const uint32_t value = 0x10 + 3 * static_cast<uint32_t>(wrote.size());
                wrote[address] = value;
                for (const uint32_t byte : {uint32_t{kLoadImmediate}, address, value}) code.push_back(static_cast<uint16_t>(byte));
            }
        ASSERT_TRUE(Group().WriteTargetMemory(code.data(), kProgram, static_cast<uint32_t>(code.size()),
                                              targetconn::code::kWriteCode));
        ASSERT_TRUE(nwb::WriteUnit(Registers(), {nwb::RegisterSet::VelkPc, 0}, kProgram));
        for (size_t i = 0; i < wrote.size(); ++i) Step();
        ASSERT_EQ(Group().ReadPC(), kProgram + code.size());
        const auto registerFile = [&] { return Read({nwb::RegisterSet::RegisterFile, 0}, 256); };
        uint32_t edit = 0x50;
        for (const auto& w : windows) {
            Shell& window = Show(w.command, w.slot);
            window.Refresh();
            auto& mask = static_cast<nwb::MemMapMask&>(*window.Model().CurrentMask());
            const velkregs::Registers& facts = chip.facts.*w.registers;
            ASSERT_EQ(mask.CellCount(), static_cast<int>(facts.size()));
            std::vector<uint32_t> held = registerFile();
            for (int cell = 0; cell < mask.CellCount(); ++cell) {
                const int row = mask.RowOfCell(cell);
                const auto& r = mask.Rows()[static_cast<size_t>(row)];
                SCOPED_TRACE(r.name);
                ASSERT_TRUE(facts.count(r.name)) << "a register the chip does not have";
                ASSERT_EQ(r.address, facts.at(r.name));
                const bool readable = velkregs::ReadsWhatItHolds(name, r.address);
                EXPECT_EQ(mask.Values()[static_cast<size_t>(cell)], Hex(held[r.address], 2));
                EXPECT_EQ(held[r.address], readable ? wrote[r.address] : 0xFFu);
                // Typed in, the value lands at the row's register and nowhere else.
                Type(window, row, Hex(edit, 2));
                const std::vector<uint32_t> after = registerFile();
                for (uint32_t a = 0; a < after.size(); ++a) {
                    const bool expected = a == r.address && readable;
                    EXPECT_EQ(after[a] != held[a], expected) << "register " << Hex(a, 2);
                }
                if (readable) {
                    EXPECT_EQ(after[r.address], edit);
                }
                held = after;
                edit += 2;
            }
        }
        EXPECT_TRUE(rig->ui.boxes.empty()) << testing::PrintToString(rig->BoxTexts());
        TearDown();
        rig.reset();
    }
}

// ---- Backspace, Delete and typing: what a window shows is what the target holds ----

// A mask control without a widget, as the register dock drives one: every key and character goes
// to the model, and an edit is handed to the window, which writes it and shows its model anew.
class HeadlessControl final : public QuietMaskHost {
public:
    HeadlessControl(Shell& window, int mask) : window_(window), mask_(mask) {
        nwb::FilterByMask(model, window.Model().Mask(mask));
        Load();
    }
    void Load() { nwb::LoadMaskModel(model, window_.Model().Mask(mask_)); }
    void Key(nwb::MaskKey key, int caret) {
        model.SetCaret(caret);
        model.KeyDown(key, false);
        AfterInput();
    }
    void Type(int caret, const std::string& text) {
        model.SetCaret(caret);
        for (const char c : text) {
            model.KeyDown(nwb::MaskKey::kOther, false);
            model.Char(static_cast<char32_t>(c));
            AfterInput();
        }
    }
    // The digits the control shows for a cell, lower case.
    std::string Shown(int cell) {
        const nwb::RegisterMask& mask = window_.Model().Mask(mask_);
        const auto start = static_cast<size_t>(mask.Picture().valueStart[static_cast<size_t>(cell)]);
        std::string out;
        for (size_t i = 0; i < mask.Values()[static_cast<size_t>(cell)].size(); ++i)
            out.push_back(static_cast<char>(std::tolower(static_cast<int>(model.Text()[start + i]))));
        return out;
    }

    nwb::MaskModel model{*this};

private:
    void AfterInput() {
        if (!model.Edited()) return;
        model.ClearEdited();
        window_.WriteShownText(mask_, model.Text());
        Load();
    }
    Shell& window_;
    int mask_;
};

struct WindowRow {
    unsigned command;
    int slot;
};

// Every register window a family shows (standard, I/O, external banks); those its device lacks are
// skipped.
const WindowRow kRegisterWindows[] = {
    {res::ID_VIEW_ORVON_STANDARD_REGISTERS, nwb::slot::kOrvoNStandard},
    {res::ID_VIEW_ORVON_INTERNAL_IO, nwb::slot::kInternalIo},
    {res::ID_VIEW_ORVOB_STANDARD_REGISTERS, nwb::slot::kOrvoBStandard},
    {res::ID_VIEW_INTERNAL_IO, nwb::slot::kInternalIo},
    {res::ID_VIEW_VELK_STANDARD_REGISTERS, nwb::slot::kVelkStandard},
    {res::ID_VIEW_VELKPLUS_STANDARD_REGISTERS, nwb::slot::kVelkPlusStandard},
    {res::ID_VIEW_WORKING_REGISTERS, nwb::slot::kVelkWorking},
    {res::ID_VIEW_PORTS_REGISTERS, nwb::slot::kVelkPorts},
    {res::ID_VIEW_TIMER_COUNTER_REGISTERS, nwb::slot::kVelkTimerCounter},
    {res::ID_VIEW_VELK_EXPANDED_REGISTERS, nwb::slot::kVelkExpanded},
};

// The edits of one cell: the value typed, then Backspace on its last digit (clearing the digit
// before it) and Delete on its last digit, each from the typed value. After each, Debug > Update
// values reads the window again: what the control showed is what the target holds. A register
// that keeps what is written shows the digits the edit left; a cell the window refuses changes
// under none of them.
void RegisterWindowsSession::EditEveryCell(Shell& window, int& edited) {
    nwb::RegisterMask* current = window.Model().CurrentMask();
    ASSERT_TRUE(current);
    SCOPED_TRACE("bank " + std::to_string(window.Model().IsBanked() ? window.Model().GetCurrentBank() : 0));
    int m = 0;
    while (&window.Model().Mask(m) != current) ++m;
    HeadlessControl control(window, m);
    for (int cell = 0; cell < current->CellCount(); ++cell) {
        const nwb::GridPicture& picture = current->Picture();
        const int start = picture.valueStart[static_cast<size_t>(cell)];
        const auto digits = static_cast<int>(current->Values()[static_cast<size_t>(cell)].size());
        const int last = start + digits - 1;
        const std::string name = current->RowTexts()[static_cast<size_t>(cell)];
        const bool accepts = current->Accepts(start);
        // A value the register holds whole: its low byte 5a, zeros above.
        const std::string typed = std::string(static_cast<size_t>(digits - 2), '0') + "5a";
        struct Edit {
            const char* what;
            std::function<void()> run;
            std::string shows;  // what a writable cell shows after it
        };
        const Edit edits[] = {
            {"typed", [&] { control.Type(start, typed); }, typed},
            {"Backspace", [&] { control.Key(nwb::MaskKey::kBackspace, last); },
             std::string(static_cast<size_t>(digits - 2), '0') + "0a"},
            {"Delete", [&] { control.Key(nwb::MaskKey::kDelete, last); },
             std::string(static_cast<size_t>(digits - 2), '0') + "50"},
        };
        // Whether the register keeps what is written (a write-only control or a narrower register
        // shows what the target holds instead).
        bool keeps = false;
        for (const Edit& e : edits) {
            SCOPED_TRACE(std::string(e.what) + " in " + name);
            const bool first = &e == &edits[0];
            if (!first) control.Type(start, typed);
            const std::string before = control.Shown(cell);
            e.run();
            const std::string shown = control.Shown(cell);
            if (first) keeps = accepts && shown == typed;
            if (keeps) {
                EXPECT_EQ(shown, e.shows);
            }
            if (!accepts) {
                EXPECT_EQ(shown, before) << "a refused cell keeps its value";
            }
            UpdateValues();
            control.Load();
            EXPECT_EQ(current->Values()[static_cast<size_t>(cell)], shown) << "the target holds what was shown";
            EXPECT_EQ(control.Shown(cell), shown);
            if (keeps) ++edited;
        }
    }
}

TEST_F(RegisterWindowsSession, BackspaceDeleteAndTypingShowWhatTheTargetHolds) {
    for (const Family& family : {kOrvoN, kOrvoB, kVelk, kVelkPlus}) {
        SCOPED_TRACE(family.name);
        Open(family);
        ConnectAndStop();
        int windows = 0, edited = 0;
        for (const WindowRow& row : kRegisterWindows) {
            Shell* window = docks->Window(row.slot);
            if (!window || !rig->frame->OnCommand(row.command) || !window->visible) continue;
            SCOPED_TRACE("slot " + std::to_string(row.slot));
            ++windows;
            if (!window->Model().IsBanked()) {
                EditEveryCell(*window, edited);
                continue;
            }
            for (int tab = 0; tab < window->Model().Tabs().Count(); ++tab) {
                window->SelectTab(tab);
                EditEveryCell(*window, edited);
            }
        }
        EXPECT_GE(windows, 2);
        // Most registers keep what is written: Backspace and Delete were seen to write there.
        EXPECT_GT(edited, 3 * 10);
        EXPECT_TRUE(rig->ui.boxes.empty()) << testing::PrintToString(rig->BoxTexts());
        TearDown();
        rig.reset();
    }
}

// ---- Velk: every view of a register shows the last edit, whichever view it was typed into ----

// The register file as the target holds it, read past every window.
class VelkViewsAgree : public RegisterWindowsSession {
protected:
    uint32_t File(uint32_t address) { return Read({nwb::RegisterSet::RegisterFile, address}, 1)[0]; }
    // The cell of the table row named `name` in a window; -1 when none.
    static int CellNamed(nwb::RegisterMask& mask, const std::string& name) {
        const std::vector<std::string> texts = mask.RowTexts();
        for (size_t cell = 0; cell < texts.size(); ++cell)
            if (texts[cell].rfind(name + " = ", 0) == 0) return static_cast<int>(cell);
        return -1;
    }
    // Every open view shows what the target holds: a register window's values equal what it reads
    // again now, and the register file window's units those of the target.
    void ExpectEveryViewFresh(const std::string& after) {
        SCOPED_TRACE("after " + after);
        for (Shell* window : {standard, working}) {
            nwb::RegisterMask& mask = *window->Model().CurrentMask();
            const std::vector<std::string> shown = mask.Values();
            window->Refresh();
            EXPECT_EQ(shown, mask.Values()) << window->Model().Header();
        }
        const uint32_t rp = File(kRp);
        const nwb::RegisterMask& w = *working->Model().CurrentMask();
        for (uint32_t r = 0; r < 16; ++r) EXPECT_EQ(ParseHex(w.Values()[r]), File((rp & 0xF0) + r)) << "r" << r;
        for (const uint32_t address : {0x10u, 0x12u, (rp & 0xF0) + 5, kSph, kSpl, kRp})
            EXPECT_EQ(file->Shown(address), File(address)) << "register file " << address;
    }
    static uint32_t ParseHex(const std::string& digits) { return static_cast<uint32_t>(std::stoul(digits, nullptr, 16)); }

    static constexpr uint32_t kSph = 0xFE, kSpl = 0xFF, kRp = 0xFD;
    Shell* standard = nullptr;
    Shell* working = nullptr;
    MemoryShell* file = nullptr;
};

// With the standard, working register and register file windows open: R0 typed in the working
// registers, 12h and SPL typed in the register file, a digit typed over SP's high byte in the
// standard registers after its low byte was typed elsewhere, RP typed in the standard registers
// and again in the register file. After each, the target holds what was typed last, and every
// view shows what the target holds; the pair writes only the byte the digit changed.
TEST_F(VelkViewsAgree, AnEditInOneViewShowsInEveryOther) {
    for (const Family& family : {kVelk, kVelkPlus}) {
        SCOPED_TRACE(family.name);
        const bool plus = std::string(family.name) == "VelkPlus";
        Open(family, "", true);
        ConnectAndStop();
        standard = &Show(plus ? res::ID_VIEW_VELKPLUS_STANDARD_REGISTERS : res::ID_VIEW_VELK_STANDARD_REGISTERS,
                         plus ? nwb::slot::kVelkPlusStandard : nwb::slot::kVelkStandard);
        working = &Show(res::ID_VIEW_WORKING_REGISTERS, nwb::slot::kVelkWorking);
        file = docks->Memory(nwb::slot::kRegisterFile);
        ASSERT_NE(file, nullptr);
        rig->frame->OnCommand(res::ID_VIEW_REGISTER_FILE);
        ASSERT_TRUE(file->visible);
        ASSERT_FALSE(file->mask.IsOffline());
        const int digits = file->mask.DisplayWidth();
        auto unit = [digits](uint32_t value) {
            char text[8];
            std::snprintf(text, sizeof text, "%0*x", digits, value);
            return std::string(text);
        };
        // Group 1 in view, every window read.
        ASSERT_TRUE(nwb::WriteUnit(Registers(), {nwb::RegisterSet::RegisterFile, kRp}, 0x10));
        for (const uint32_t address : {0x10u, 0x12u, kSph, kSpl})
            ASSERT_TRUE(nwb::WriteUnit(Registers(), {nwb::RegisterSet::RegisterFile, address}, 0x45));
        UpdateValues();
        ExpectEveryViewFresh("the first read");

        HeadlessControl work(*working, 0), std(*standard, 0);
        nwb::RegisterMask& w = working->Model().Mask(0);
        nwb::RegisterMask& st = standard->Model().Mask(0);
        // R0 := FF in the working registers.
        work.Load();
        work.Type(w.Picture().valueStart[0], "ff");
        EXPECT_EQ(File(0x10), 0xFFu);
        EXPECT_EQ(file->Shown(0x10), 0xFFu) << "the register file window";
        ExpectEveryViewFresh("R0");

        // 12h := 5A in the register file.
        file->TypeUnit(0x12, unit(0x5A));
        EXPECT_EQ(File(0x12), 0x5Au);
        EXPECT_EQ(w.Values()[2], "5a") << "the working registers";
        ExpectEveryViewFresh("12h");

        // SPL := 77 in the register file, then one digit over SP's high byte in the standard
        // registers: the pair's low byte stays 77.
        // (The VelkPlus's stack pointer is the one byte SPL: a digit typed over it writes SPL.)
        const int sp = CellNamed(st, "sp");
        ASSERT_GE(sp, 0) << testing::PrintToString(st.RowTexts());
        file->TypeUnit(kSpl, unit(0x77));
        EXPECT_EQ(st.Values()[static_cast<size_t>(sp)], plus ? "77" : "4577") << "the standard registers";
        std.Load();  // the dock shows its model anew whenever it changes
        std.Type(st.Picture().valueStart[static_cast<size_t>(sp)], "5");
        EXPECT_EQ(File(kSph), plus ? 0x45u : 0x55u);
        EXPECT_EQ(File(kSpl), plus ? 0x57u : 0x77u) << "the byte typed before";
        EXPECT_EQ(st.Values()[static_cast<size_t>(sp)], plus ? "57" : "5577");
        ExpectEveryViewFresh("SP");

        // RP := 20 in the standard registers: the working registers show group 2.
        const int rpCell = CellNamed(st, "rp");
        ASSERT_GE(rpCell, 0) << testing::PrintToString(st.RowTexts());
        ASSERT_TRUE(nwb::WriteUnit(Registers(), {nwb::RegisterSet::RegisterFile, 0x25}, 0x6C));
        std.Load();
        std.Type(st.Picture().valueStart[static_cast<size_t>(rpCell)], "20");
        EXPECT_EQ(File(kRp), 0x20u);
        EXPECT_EQ(w.Values()[5], "6c") << "r5 of group 2";
        ExpectEveryViewFresh("RP in the standard registers");
        // And RP := 10 in the register file: the working registers show group 1 again.
        file->TypeUnit(kRp, unit(0x10));
        EXPECT_EQ(File(kRp), 0x10u);
        EXPECT_EQ(w.Values()[0], "ff") << "r0 of group 1";
        EXPECT_EQ(st.Values()[static_cast<size_t>(rpCell)].substr(0, 2), "10");
        ExpectEveryViewFresh("RP in the register file");

        // The register file window pages through the chip's whole register file (VelkPlus: 16
        // banks), each page showing what the target holds, and an edit in a later bank lands there.
        if (plus) {
            EXPECT_EQ(file->mask.GetRangeSize(), 0x1000u);
            for (const uint32_t address : {0x1A3u, 0x5EDu, 0x9FDu, 0xFFFu}) {
                file->TypeUnit(address, unit((address & 0xFF) ^ 0x5A));
                EXPECT_EQ(File(address), (address & 0xFF) ^ 0x5Au) << address;
            }
            EXPECT_EQ(File(kRp), 0x10u) << "RP as it was";
            file->Reload();
            for (uint32_t address = 0; address < file->mask.GetRangeSize(); address += 0x0B)
                ASSERT_EQ(file->Shown(address), File(address)) << address;
            for (const uint32_t address : {0x1A3u, 0x5EDu, 0x9FDu, 0xFFFu})
                EXPECT_EQ(file->Shown(address), (address & 0xFF) ^ 0x5Au) << address;
        }
        EXPECT_TRUE(rig->ui.boxes.empty()) << testing::PrintToString(rig->BoxTexts());
        TearDown();
        rig.reset();
    }
}

// ---- Xtensa ----

// The command texts the stand-in debugger received, in order.
std::vector<std::string> GdbCommands(const std::string& log) {
    std::vector<std::string> out;
    const std::string head = "command: ", tail = "\n--\n";
    for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at)) {
        const size_t end = log.find(tail, at);
        if (end == std::string::npos) break;
        out.push_back(log.substr(at + head.size(), end - at - head.size()));
        at = end + tail.size();
    }
    return out;
}

size_t CountOf(const std::vector<std::string>& commands, const std::string& text) {
    return static_cast<size_t>(std::count(commands.begin(), commands.end(), text));
}

TEST_F(RegisterWindowsSession, XtensaGroupWindowsOverTheDebugger) {
    Open(kXtensa);
    const std::string scenario = rig->projectFolder + "gdb.scenario", log = rig->projectFolder + "gdb.log";
    xttest::ScopedEnv path("PATH", std::string(XT_STANDIN_DIR) + ":" + xttest::oldPath());
    xttest::ScopedEnv gdbScenario("XT_GDB_SCENARIO", scenario);
    xttest::ScopedEnv gdbLog("XT_GDB_LOG", log);
    // The debugger lists the core registers and two address registers; "ps" refuses writes.
    std::ofstream(scenario) << "> info all-registers\n"
                               "pc 40001000\nps 1f\nsar 5\nlcount 3\nar5 55\nar33 abcdef01\n"
                               ">* set $ps \n"
                               "!err Invalid register `ps'\n";
    for (int slot = nwb::slot::kFirstXtensa; slot <= nwb::slot::kLastXtensa; ++slot) {
        ASSERT_TRUE(docks->Window(slot)) << slot;
        EXPECT_EQ(docks->Window(slot)->Model().Kind(), nwb::RegisterWindowKind::XtensaGroup);
    }
    ConnectAndStop();
    // The program loaded: the debugger has registers to list.
    ASSERT_NE(Group().SendCommand(targetconn::code::kDownloadHex), 0);

    // A group read through the frame: two units a row, high half first, in the table's order, the
    // rest of the span zeros; never more than the caller's span holds.
    const nwb::RegisterTransfer group1{nwb::RegisterSet::XtensaGroup, 0, 1};
    std::vector<uint32_t> units(70, 0xEEEE);
    ASSERT_EQ(Registers().Read(group1, units), 16);
    EXPECT_EQ(std::vector<uint32_t>(units.begin(), units.begin() + 8),
              (std::vector<uint32_t>{0x4000, 0x1000, 0, 0x1f, 0, 5, 0, 0}));
    EXPECT_EQ(units[16], 0u);
    std::fill(units.begin(), units.end(), 0xEEEE);
    ASSERT_EQ(Registers().Read(group1, std::span(units).first(3)), 3);
    EXPECT_EQ(units[2], 0u);
    EXPECT_EQ(units[3], 0xEEEEu);

    // The windows show their groups: Core's rows by name, the AR windows groups 12 and 13.
    Shell& core = Show(res::ID_VIEW_XT_CORE, 29);
    EXPECT_EQ(core.Model().CurrentMask()->Values(),
              (std::vector<std::string>{"40001000", "0000001f", "00000005", "00000000", "00000000", "00000003",
                                        "00000000", "00000000"}));
    Shell& low = Show(res::ID_VIEW_XT_AR0_AR31, 40);
    Shell& high = Show(res::ID_VIEW_XT_AR32_AR63, 41);
    ASSERT_EQ(low.Model().CurrentMask()->CellCount(), 32);
    EXPECT_EQ(low.Model().CurrentMask()->Values()[5], "00000055");
    EXPECT_EQ(high.Model().CurrentMask()->Values()[1], "abcdef01");
    EXPECT_EQ(high.Model().CurrentMask()->RowTexts()[1], "ar33 = abcdef01");

    // An edit: group and row choose the register the debugger is told to set, each typed digit
    // written at once.
    Type(core, 2, "0000002a");
    Type(low, 5, "00000007");
    std::vector<std::string> sent = GdbCommands(xttest::readFile(log));
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(CountOf(sent, "set $sar = 42\n"), 1u) << testing::PrintToString(sent);
    const auto lastSet =
        std::find_if(sent.rbegin(), sent.rend(), [](const std::string& c) { return c.rfind("set ", 0) == 0; });
    ASSERT_NE(lastSet, sent.rend());
    EXPECT_EQ(*lastSet, "set $ar5 = 7\n");
    // After each write the other open group windows read the registers again.
    EXPECT_EQ(sent.back(), "info all-registers\n");
    EXPECT_EQ(CountOf(sent, "set $sar = 5\n"), 6u) << "each digit typed is written";
    EXPECT_EQ(CountOf(sent, "set $sar = 37\n"), 1u);
    EXPECT_TRUE(rig->ui.boxes.empty()) << testing::PrintToString(rig->BoxTexts());

    // A write the debugger refuses: the command layer's box and the send failure's box (37),
    // shown at the window's access; nothing is thrown into the window.
    EXPECT_FALSE(nwb::WriteUnit(rig->frame->Debug().Registers(), {nwb::RegisterSet::XtensaGroup, 1, 1}, 1));
    EXPECT_EQ(CountOf(GdbCommands(xttest::readFile(log)), "set $ps = 1\n"), 1u);
    const std::vector<std::string> boxes = rig->BoxTexts();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), nwb::res::LoadString(nwb::res::IDS_ERR_COMMUNICATION_COMMAND));
    EXPECT_EQ(boxes.back(), nwb::res::LoadString(nwb::res::IDS_ERR_SEND_COMMAND));

    // A group read that fails shows "?" in every cell, never the values read before.
    if (rig->frame->IsConnected()) RunUntil(res::ID_DISCONNECT, [&] { return !rig->frame->IsConnected(); });
    std::ofstream(scenario) << "> info all-registers\n!err The program has no registers now.\n";
    rig->ui.boxes.clear();
    ConnectAndStop();
    ASSERT_NE(Group().SendCommand(targetconn::code::kDownloadHex), 0);
    const size_t reads = CountOf(GdbCommands(xttest::readFile(log)), "info all-registers\n");
    core.SetOffline(false);
    core.Refresh();
    EXPECT_EQ(CountOf(GdbCommands(xttest::readFile(log)), "info all-registers\n"), reads + 1);
    for (const std::string& value : core.Model().CurrentMask()->Values()) EXPECT_EQ(value, "????????");
    ASSERT_FALSE(rig->ui.boxes.empty());
    EXPECT_EQ(rig->BoxTexts().front(), nwb::res::LoadString(nwb::res::IDS_ERR_COMMUNICATION_COMMAND));
}

}  // namespace
}  // namespace regsession
