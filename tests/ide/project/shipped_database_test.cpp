// The device database the build ships: every chip resolves, every table a row
// names exists, the rows the IDE relies on are there, every register of a
// timer plug-in is a row of its chip's Timers page, and every chip's rows are
// what the chip is.
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "common/velk_peripheral_registers.h"
#include "fixture.h"
#include "ide/project/chip_display.h"
#include "sim/plugins/plugin_host.h"
#include "sim/velk/velk_core.h"

using namespace nwbtest;

namespace {

std::vector<std::vector<std::string>> Rows(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
    std::vector<std::vector<std::string>> rows;
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            row.emplace_back(text ? text : "<null>");
        }
        rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

std::vector<std::string> Column(const std::string& path, const std::string& sql) {
    std::vector<std::string> out;
    for (auto& r : Rows(path, sql)) out.push_back(r.at(0));
    return out;
}

class ShippedDatabase : public ::testing::Test {
protected:
    ShippedDatabase() : db_(ui_) { db_.SetPath(path_); }
    ~ShippedDatabase() override { EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes.front().text; }
    const std::string path_ = NV_SHIPPED_DEVICEDB;
    RecordingUi ui_;
    nwb::NrMcuDatabase db_;
};

}  // namespace

TEST_F(ShippedDatabase, EveryChipResolves) {
    const auto families = Column(path_, "SELECT FamilyName FROM Families ORDER BY rowid");
    EXPECT_EQ(families, (std::vector<std::string>{"Velk", "VelkPlus", "DalenA", "OrvoB", "OrvoD", "OrvoN", "Xtensa"}));
    std::string column;
    ASSERT_TRUE(db_.OpenAllChips(column));
    RecordingCombo all;
    ASSERT_TRUE(db_.FillComboFromRecordset(all, column, false));
    std::set<std::string> familiesWithChips;
    for (const std::string& chip : all.items) {
        std::string family;
        ASSERT_TRUE(db_.GetFamilyOfTarget(chip, family));
        ASSERT_FALSE(family.empty()) << chip;
        familiesWithChips.insert(family);
        nwb::TARGETINFO t;
        t.chipId = chip;
        std::string f = family;
        ASSERT_TRUE(db_.GetAddressSpaces(t, t.addressSpaceNames, f)) << chip;
        EXPECT_GT(t.addressSpaceCount, 0) << chip;
        nwb::CHIPINFO info;
        ASSERT_TRUE(db_.GetChipInfo(info, chip, family)) << chip;
        // The Xtensa chips are disassembled by the outside debugger.
        if (family != "Xtensa") {
            EXPECT_FALSE(info.DisassemblyDLL.empty()) << chip;
        }
        EXPECT_GT(info.ProgLength, 0u) << chip;
    }
    EXPECT_EQ(familiesWithChips.size(), families.size());
    for (const char* chip : {"DalenA", "OrvoBTL", "OrvoNB", "OrvoNA"})
        EXPECT_NE(std::find(all.items.begin(), all.items.end(), chip), all.items.end()) << chip;
    for (const char* chip : {"OrvoBTL", "OrvoNB", "OrvoNA"}) {
        std::string family = "All";
        EXPECT_EQ(db_.GetInitialSettings(chip, family), 1) << chip;
    }
    uint32_t reset = 1, stack = 0;
    int32_t spl = 0;
    ASSERT_TRUE(db_.GetResetAndStack("OrvoNA", reset, stack, &spl));
    EXPECT_EQ(reset, 0u);
    EXPECT_NE(stack, 0u);
    EXPECT_NE(spl, 0);
}

TEST_F(ShippedDatabase, EveryNamedTableExists) {
    const auto tables = Column(path_, "SELECT name FROM sqlite_schema WHERE type = 'table'");
    const std::set<std::string> have(tables.begin(), tables.end());
    std::vector<std::string> named;
    for (const auto& f : Column(path_, "SELECT FamilyName FROM Families")) named.push_back(f + " family");
    for (const auto& e : Column(path_, "SELECT PandexName FROM Pandex")) named.push_back(e);
    for (const auto& f : std::vector<std::string>{"OrvoN", "OrvoB", "OrvoD"}) named.push_back(f + " C Lib Helper Functions");
    for (const auto& f : Column(path_, "SELECT FamilyName FROM Families")) {
        for (const char* col : {"System Register Table", "Ports Register Table", "T/C Register Table", "Peripheral Table",
                                "Apps Table"})
            for (const auto& t : Column(path_, std::string("SELECT \"") + col + "\" FROM \"" + f +
                                                    " family\" WHERE \"" + col + "\" <> ''"))
                named.push_back(t);
    }
    for (const auto& t : Column(path_, "SELECT \"PP Register Table\" FROM \"OrvoN Peripherals\"")) named.push_back(t);
    for (const auto& t : Column(path_, "SELECT \"PP Register Table\" FROM \"Xtensa Register Groups\"")) named.push_back(t);
    for (const auto& t : Column(path_, "SELECT MenuName FROM Menu")) named.push_back(t);
    for (const auto& t : Column(path_, "SELECT \"Option Table Name\" FROM OTPOptionTableID")) named.push_back(t);
    for (const auto& t : Column(path_, "SELECT \"Lib Table\" FROM \"OrvoN Applications\"")) named.push_back(t);
    for (const char* t : {"Unsupported Pandexes", "Unsupported Targets", "Topmark", "OTPDevices", "KIVOGenData",
                          "Application", "group", "Address Space Table", "NWB Project Info", "Magic Numbers"})
        named.push_back(t);
    for (const std::string& t : named) EXPECT_TRUE(have.count(t)) << t;

    // Every stored query the queries run is there and runs.
    const auto queries = Column(path_, "SELECT Name FROM \"Stored Queries\"");
    for (const char* q : {"FamilyNameQuery", "QuerryAllTargets", "DisplayAllQuery", "ApplicationQuery", "PandexQuery2",
                          "PandexQuery3"})
        EXPECT_NE(std::find(queries.begin(), queries.end(), q), queries.end()) << q;
    RecordingCombo combo;
    std::string selection = "Networking", chip;
    EXPECT_TRUE(db_.FillTargetCombo(combo, selection, chip, true, true));
    EXPECT_EQ(combo.items, std::vector<std::string>{"OrvoNA"});
}

TEST_F(ShippedDatabase, RowsTheIdeReliesOn) {
    int32_t versions[2] = {};
    ASSERT_TRUE(db_.GetProjectFormatVersions(versions));
    EXPECT_EQ(versions[0], 400);
    EXPECT_EQ(versions[1], 365);
    std::vector<uint16_t> magic;
    ASSERT_TRUE(db_.GetCoffMagicNumbers(magic));
    EXPECT_EQ(magic, (std::vector<uint16_t>{0xA3B1, 0xA3B2, 0xA3B4, 0xA3D1, 0xA3D3, 0xA3E1, 0xA3E2, 0xA3E4}));

    // Families: processor code, tool family, debugger, disassembler module, emulator type,
    // the C compiler library (one each, its base name the installed tool chain's key).
    struct Family {
        const char* name;
        int32_t id;
        const char* disassembler;
        int32_t type;
        const char* compiler;
    } families[] = {{"Velk", 1, "qdisvelk.so", 1, "nccvelk.so"},     {"VelkPlus", 2, "qdisvelk.so", 5, "nccvelkplus.so"},
                    {"DalenA", 4, "qdisdalena.so", 2, "nccdalena.so"}, {"OrvoB", 8, "qdisorvob.so", 6, "nccorvob.so"},
                    {"OrvoD", 9, "qdisorvod.so", 8, "nccorvod.so"},   {"OrvoN", 11, "qdisorvon.so", 9, "nccorvon.so"}};
    for (const Family& f : families) {
        nwb::TARGETINFO t;
        std::string name = f.name;
        ASSERT_TRUE(db_.GetFamilyInfo(t, name));
        EXPECT_EQ(t.familyId, f.id) << f.name;
        EXPECT_EQ(t.groupId, 1) << f.name;
        EXPECT_EQ(t.compilerLibrary, f.compiler) << f.name;
        // The librarian library of the maker's tools is built beside the database.
        EXPECT_EQ(t.archiverLibrary, "qlib32.so") << f.name;
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(path_).parent_path() / t.archiverLibrary));
        EXPECT_EQ(db_.GetDebuggerKind(f.name, "OrvoN Simulator"), 1) << f.name;
        nwb::CHIPINFO c;
        ASSERT_TRUE(db_.GetPandexType(c, f.name));
        EXPECT_EQ(c.EmulatorType, f.type) << f.name;
        EXPECT_EQ(Rows(path_, std::string("SELECT DisassemblyDLL FROM Families WHERE FamilyName = '") + f.name + "'")
                      .at(0)
                      .at(0),
                  f.disassembler);
    }

    // Simulators: ids from 200, each with its chips, its program, machine and a port of its own.
    struct Sim {
        const char* emulator;
        const char* family;
        const char* chip;
        const char* exe;
        const char* machine;
    } sims[] = {{"OrvoN Simulator", "OrvoN", "OrvoNB", "OrvoNSim", "localhost"},
                {"OrvoB Simulator", "OrvoB", "OrvoBTL", "OrvoBSim", "localhost"},
                {"Velk Simulator", "Velk", "Velk", "VelkSim", "1"},
                {"VelkPlus Simulator", "VelkPlus", "VelkPlus", "VelkSim", "5"}};
    std::set<int32_t> ports;
    for (const Sim& s : sims) {
        EXPECT_GE(db_.GetPandexId(s.emulator), 200) << s.emulator;
        EXPECT_TRUE(db_.IsTargetInTable(s.emulator, s.chip)) << s.emulator;
        std::string exe, machine;
        int32_t port = 0;
        ASSERT_TRUE(db_.GetSimulatorSettings(s.family, exe, machine, port));
        EXPECT_EQ(exe, s.exe);
        EXPECT_EQ(machine, s.machine);
        EXPECT_GE(port, 1);
        EXPECT_LE(port, 32767);
        ports.insert(port);
        nwb::CHIPINFO c;
        ASSERT_TRUE(db_.GetPandexType(c, s.family));
        EXPECT_EQ(c.Simulator, 1) << s.family;
    }
    EXPECT_EQ(ports.size(), std::size(sims));

    // The OrvoN chips' register, peripheral and menu rows.
    nwb::CHIPINFO orvon;
    ASSERT_TRUE(db_.GetChipInfo(orvon, "OrvoNB", "OrvoN"));
    nwb::PeripheralTable peripherals;
    ASSERT_TRUE(db_.GetPeripherals(orvon, peripherals));
    EXPECT_EQ(peripherals[0].registers[0].name, "TMR0_CTL");
    EXPECT_EQ(peripherals[0].registers[0].address, 0x80u);
    orvon.EmulatorName = "OrvoN Simulator";
    orvon.PandexMenuId = db_.GetPandexMenuId(orvon.EmulatorName);
    nwb::DEBUGMENUINFO menu;
    ASSERT_TRUE(db_.GetDebugMenuItems(menu, orvon));
    EXPECT_FALSE(menu.menuName.empty());
    EXPECT_NE(menu.windowIds[0], 0);
    std::vector<std::string> options;
    EXPECT_TRUE(db_.GetOtpOptions(orvon, options, "DalenA", "DalenA"));
    EXPECT_EQ(options.size(), 3u);

    // The register masks Connect hands to the Orvo register windows: the OrvoB standard window's
    // 22 registers, the OrvoD working window's nine.
    const struct {
        const char* chip;
        const char* family;
        uint32_t mask;
    } masks[] = {{"OrvoBTL", "OrvoB", 0x3FFFFF}, {"OrvoD", "OrvoD", 0x1FF}};
    for (const auto& m : masks) {
        nwb::CHIPINFO c;
        ASSERT_TRUE(db_.GetChipInfo(c, m.chip, m.family));
        EXPECT_EQ(static_cast<uint32_t>(c.RegisterMask), m.mask) << m.chip;
    }
}

// The rows the Internal IO window lists on a chip's Timers page (the peripheral's register mask
// picks them from its table, each inside the page's address range) are the ports its timer
// plug-in registers with its host.
TEST_F(ShippedDatabase, EveryTimerPlugInRegisterIsARowOfItsPage) {
    const struct {
        const char* chip;
        const char* family;
        const char* plugIn;
    } cases[] = {{"OrvoBTL", "OrvoB", NV_ORVOBT_TIMERS_PATH},
                 {"OrvoNB", "OrvoN", NV_ORVON_TIMERS_PATH},
                 {"OrvoNA", "OrvoN", NV_ORVON_TIMERS_PATH}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chip);
        plugintest::FakeHost host;
        IPeripheral* p = plugintest::createPeripheral(c.plugIn);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->vtbl->Init(p, &host.iface), 0);
        std::set<uint32_t> ports;
        for (int i = 0; i < host.registeredCount; ++i) ports.insert(host.table[i].port);
        p->vtbl->Release(p);

        nwb::CHIPINFO chip;
        ASSERT_TRUE(db_.GetChipInfo(chip, c.chip, c.family));
        nwb::PeripheralTable peripherals;
        ASSERT_TRUE(db_.GetPeripherals(chip, peripherals));
        int pages = 0;
        for (size_t n = 0; n < peripherals.size(); ++n) {
            const nwb::PERIPHERALINFO& page = peripherals[n];
            if ((chip.PeripheralMask & (1u << n)) == 0 || page.name != "Timers") continue;
            ++pages;
            std::set<uint32_t> rows;
            std::set<std::string> names;
            for (size_t i = 0; i < page.registers.size(); ++i) {
                const nwb::REGISTERDESC& r = page.registers[i];
                if ((page.registerMask & (1u << i)) == 0 || r.name == nwb::REGISTERDESC::kNoRegister) continue;
                EXPECT_GE(r.address, page.startAddress) << r.name;
                EXPECT_LE(r.address, page.endAddress) << r.name;
                rows.insert(r.address);
                names.insert(r.name);
            }
            EXPECT_EQ(rows, ports);
            EXPECT_EQ(names.size(), rows.size());
        }
        EXPECT_EQ(pages, 1);
    }
}

TEST_F(ShippedDatabase, TheXtensaRows) {
    nwb::TARGETINFO t;
    std::string name = "Xtensa";
    ASSERT_TRUE(db_.GetFamilyInfo(t, name));
    EXPECT_EQ(t.groupId, 2);
    EXPECT_EQ(t.compilerLibrary, "NrXtensa.so");
    EXPECT_EQ(t.archiverLibrary, "");
    nwb::CHIPINFO c;
    ASSERT_TRUE(db_.GetPandexType(c, "Xtensa"));
    EXPECT_EQ(c.EmulatorType, 7);
    EXPECT_GE(db_.GetPandexId("Xtensa Simulator"), 200);
    EXPECT_TRUE(db_.IsTargetInTable("Xtensa Simulator", "XT1040"));

    nwb::CHIPINFO chip;
    ASSERT_TRUE(db_.GetChipInfo(chip, "XT1040", "Xtensa"));
    EXPECT_TRUE(chip.DisassemblyDLL.empty());
    nwb::TARGETINFO spaces;
    spaces.chipId = "XT1040";
    std::string family = "Xtensa";
    ASSERT_TRUE(db_.GetAddressSpaces(spaces, spaces.addressSpaceNames, family));
    EXPECT_EQ(spaces.addressSpaceCount, 2);
    // Groups 0 to 13, each a peripheral with its registers; a row's address is its selection bit.
    nwb::PeripheralTable groups;
    ASSERT_TRUE(db_.GetPeripherals(chip, groups));
    for (size_t g = 0; g < 14; ++g) {
        EXPECT_NE(groups[g].registers[0].name, nwb::REGISTERDESC::kNoRegister) << g;
        EXPECT_EQ(groups[g].registers[0].address, 1u) << g;
    }
    EXPECT_EQ(groups[1].registers[0].name, "pc");
    EXPECT_EQ(groups[12].registers[31].name, "ar31");
    EXPECT_EQ(groups[12].registers[31].address, 0x80000000u);
    EXPECT_EQ(groups[0].registers[31].name, nwb::REGISTERDESC::kNoRegister);
    EXPECT_EQ(groups[14].registers[0].name, nwb::REGISTERDESC::kNoRegister);

    chip.EmulatorName = "Xtensa Simulator";
    chip.PandexMenuId = db_.GetPandexMenuId(chip.EmulatorName);
    nwb::DEBUGMENUINFO menu;
    ASSERT_TRUE(db_.GetDebugMenuItems(menu, chip));
    std::vector<int> windows;
    for (auto id : menu.windowIds)
        if (id != 0) windows.push_back(id);
    // Window ids: code memory (2), disassembly (3), the 14 register groups (28, 33-45), the C-symbol
    // watch (30) and the call stack (31).
    EXPECT_EQ(windows, (std::vector<int>{2, 3, 28, 30, 31, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45}));
}

// ---- Every chip New Project offers, its rows against what the chip is: each range of the chip
// row inside the memory it names and apart from every other range of that memory, the default
// stack pointer in the chip's RAM, the device sheet's figures and the sizes its description gives
// equal to the rows, and the ports and timer/counter tables of the Velk chips at the chip's own
// register addresses. ----

namespace {

// One memory of the chip: its first and last address.
struct Memory {
    const char* name;
    uint64_t first;
    uint64_t last;
};

// A range row of the chip table ("<space> Start" and "<space> Length") and the memory it lies in.
struct RangeRow {
    const char* space;
    const char* memory;
};

// The column of the stack pointer the session loads, and the memory a push writes into; the
// stacks grow down and a push writes below the pointer first.
struct Stack {
    const char* column;
    const char* memory;
};

struct ChipFacts {
    const char* chip;
    const char* family;
    std::vector<Memory> memories;
    std::vector<RangeRow> ranges;
    std::optional<Stack> stack;
    // Sizes the description names ("128 KB ROM"): the text and the space whose length it is.
    std::vector<std::pair<const char*, const char*>> sizes;
};

// The chips as their processors are: the Velk cores' code and external data share the one 64 KB
// program memory; the register file is a memory of its own.
const ChipFacts kChips[] = {
    {"OrvoNB", "OrvoN", {{"code", 0, 0x1FFFF}, {"ram", 0xFFE000, 0xFFFFFF}}, {{"ROM", "code"}, {"RAM", "ram"}},
     Stack{"Default StackSPL", "ram"}, {{"128 KB ROM", "ROM"}, {"8 KB RAM", "RAM"}}},
    {"OrvoNA", "OrvoN", {{"code", 0, 0x3FFFF}, {"ram", 0xFFC000, 0xFFFFFF}}, {{"ROM", "code"}, {"RAM", "ram"}},
     Stack{"Default StackSPL", "ram"}, {{"256 KB ROM", "ROM"}, {"16 KB RAM", "RAM"}}},
    {"OrvoBTL", "OrvoB", {{"code", 0, 0x7FFF}, {"ram", 0x8000, 0xFFFF}}, {{"ROM", "code"}, {"RAM", "ram"}},
     Stack{"Default Stack", "ram"}, {{"32 KB ROM", "ROM"}, {"32 KB RAM", "RAM"}}},
    {"OrvoD", "OrvoD", {{"code", 0, 0xFFFF}, {"ram", 0x10000, 0x1FFFF}}, {{"ROM", "code"}, {"RAM", "ram"}},
     Stack{"Default Stack", "ram"}, {{"64 KB ROM", "ROM"}, {"64 KB RAM", "RAM"}}},
    // The DSP's return stack is in the core; its data memory is two banks of 256 words.
    {"DalenA", "DalenA", {{"program", 0, 0xFFF}, {"data", 0, 0x1FF}},
     {{"ROM", "program"}, {"RAM0", "data"}, {"RAM1", "data"}}, std::nullopt, {}},
    {"Velk", "Velk", {{"program", 0, 0xFFFF}, {"registers", 0, 0xFF}}, {{"ROM", "program"}, {"RFILE", "registers"}},
     Stack{"Default Stack", "registers"}, {{"4 KB ROM", "ROM"}}},
    {"VelkPlus", "VelkPlus", {{"program", 0, 0xFFFF}, {"registers", 0, 0xFFF}},
     {{"ROM", "program"}, {"XDATA", "program"}, {"RFILE", "registers"}}, Stack{"Default Stack", "registers"},
     {{"4 KB register file", "RFILE"}}},
    {"XT1040", "Xtensa", {{"code", 0x40000000, 0x4003FFFF}, {"ram", 0x60000000, 0x6001FFFF}},
     {{"ROM", "code"}, {"RAM", "ram"}}, Stack{"Default Stack", "ram"}, {{"256 KB ROM", "ROM"}, {"128 KB RAM", "RAM"}}},
};

// A value of the chip's row; none when the value is null.
std::optional<int64_t> ChipValue(const std::string& path, const ChipFacts& c, const std::string& column) {
    const auto rows = Rows(path, "SELECT \"" + column + "\" FROM \"" + std::string(c.family) +
                                     " family\" WHERE \"Chip ID\" = '" + c.chip + "'");
    if (rows.empty() || rows[0][0] == "<null>") return std::nullopt;
    return std::stoll(rows[0][0]);
}

const Memory& MemoryOf(const ChipFacts& c, const std::string& name) {
    for (const Memory& m : c.memories)
        if (name == m.name) return m;
    throw std::logic_error("no memory " + name);
}

}  // namespace

TEST_F(ShippedDatabase, EveryRangeInItsMemoryApartFromTheOthersTheStackInRamAndTheSheetShowsThem) {
    for (const ChipFacts& c : kChips) {
        SCOPED_TRACE(c.chip);
        struct Placed {
            std::string space;
            std::string memory;
            uint64_t first, last;
        };
        std::vector<Placed> placed;
        for (const RangeRow& r : c.ranges) {
            const auto start = ChipValue(path_, c, std::string(r.space) + " Start");
            const auto length = ChipValue(path_, c, std::string(r.space) + " Length");
            ASSERT_TRUE(start && length) << r.space;
            ASSERT_GT(*length, 0) << r.space;
            const uint64_t first = static_cast<uint64_t>(*start), last = first + static_cast<uint64_t>(*length) - 1;
            const Memory& m = MemoryOf(c, r.memory);
            EXPECT_GE(first, m.first) << r.space;
            EXPECT_LE(last, m.last) << r.space << " runs past the " << m.name;
            for (const Placed& p : placed)
                if (p.memory == r.memory) {
                    EXPECT_TRUE(last < p.first || first > p.last)
                        << r.space << " " << std::hex << first << "-" << last << " shares the " << m.name << " with "
                        << p.space << " " << p.first << "-" << p.last;
                }
            placed.push_back({r.space, r.memory, first, last});
        }
        // New Project's ranges are the address spaces the database lists for the chip.
        nwb::TARGETINFO t;
        t.chipId = c.chip;
        std::string family = c.family;
        ASSERT_TRUE(db_.GetAddressSpaces(t, t.addressSpaceNames, family));
        for (const nwb::ADDRRANGE* r = t.addressRanges.get(); r; r = r->next.get()) {
            const auto at = std::find_if(placed.begin(), placed.end(), [&](const Placed& p) { return p.space == r->name; });
            ASSERT_NE(at, placed.end()) << r->name << " is a space of no memory of the chip";
            EXPECT_EQ(r->start, at->first) << r->name;
            EXPECT_EQ(uint64_t{r->length}, at->last - at->first + 1) << r->name;
        }
        // The device sheet: every space with its row's start and length, and every size the
        // description names the length of its row.
        nwb::ChipDisplay display;
        ASSERT_TRUE(nwb::LoadChipDisplay(db_, c.chip, display));
        std::map<std::string, std::pair<std::string, std::string>> shown;
        for (size_t i = 0; i + 2 < display.addressSpaces.size(); i += 3)
            shown[display.addressSpaces[i]] = {display.addressSpaces[i + 1], display.addressSpaces[i + 2]};
        for (const Placed& p : placed) {
            if (!shown.count(p.space)) continue;
            EXPECT_EQ(shown[p.space].first, std::to_string(p.first)) << p.space;
            EXPECT_EQ(shown[p.space].second, std::to_string(p.last - p.first + 1)) << p.space;
        }
        for (const auto& [text, space] : c.sizes) {
            EXPECT_NE(display.info.description.find(text), std::string::npos) << display.info.description;
            const int64_t kb = std::stoll(text);
            const int64_t bytes = std::string(text).find(" KB") != std::string::npos ? kb * 1024 : kb;
            EXPECT_EQ(ChipValue(path_, c, std::string(space) + " Length"), bytes) << text;
        }
        if (c.stack) {
            const auto sp = ChipValue(path_, c, c.stack->column);
            ASSERT_TRUE(sp) << c.stack->column;
            const Memory& m = MemoryOf(c, c.stack->memory);
            // The first byte a push writes lies below the pointer.
            EXPECT_GT(static_cast<uint64_t>(*sp), m.first) << std::hex << *sp;
            EXPECT_LE(static_cast<uint64_t>(*sp) - 1, m.last) << std::hex << *sp;
            std::vector<std::string> listed;
            for (const Placed& p : placed)
                if (p.memory == c.stack->memory) listed.push_back(p.space);
            // A stack in a memory the rows give a range of lies inside one of them.
            if (!listed.empty()) {
                bool inside = false;
                for (const Placed& p : placed)
                    inside = inside || (p.memory == c.stack->memory && static_cast<uint64_t>(*sp) - 1 >= p.first &&
                                        static_cast<uint64_t>(*sp) - 1 <= p.last);
                EXPECT_TRUE(inside) << c.stack->column << " " << std::hex << *sp << " lies in none of its memory's rows";
            }
        }
    }
}

// The Velk chip's register mask selects the standard window's rows and the sheet's registers and
// ports alike: what the sheet lists is what the window shows, and the ports are the chip's 0-3.
TEST_F(ShippedDatabase, TheVelkSheetListsWhatTheStandardWindowShows) {
    nwb::ChipDisplay display;
    ASSERT_TRUE(nwb::LoadChipDisplay(db_, "Velk", display));
    nwb::CHIPINFO chip;
    ASSERT_TRUE(db_.GetChipInfo(chip, "Velk", "Velk"));
    nwb::RegisterTable table;
    ASSERT_TRUE(db_.GetRegisterTable(chip.SystemRegisterTable, table));
    std::set<std::string> windowControl, windowPorts;
    for (size_t i = 2; i < table.size(); ++i) {
        const nwb::REGISTERDESC& r = table[i];
        if (r.name == nwb::REGISTERDESC::kNoRegister || (r.mask & static_cast<uint32_t>(chip.RegisterMask)) == 0) continue;
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X", r.address);
        (r.address >= 0xF0 ? windowControl : windowPorts).insert(hex);
    }
    // The sheet's ports: its "Port n" boxes checked; the window's: the rows at register n.
    std::set<std::string> sheetPorts;
    for (const nwb::MaskBox& box : nwb::PortBoxes(display.info.registerFileBits))
        if (box.checked) sheetPorts.insert("0" + std::string(box.text).substr(5));
    EXPECT_EQ(sheetPorts, (std::set<std::string>{"00", "01", "02", "03"}));
    EXPECT_EQ(sheetPorts, windowPorts);
    std::set<std::string> sheetControl;
    for (const nwb::VelkRegisterRow& row :
         nwb::VelkRegisterRowsOf("Velk", display.info.registerMask, display.systemRegisters))
        sheetControl.insert(row.address);
    EXPECT_EQ(sheetControl.size(), 16u);
    EXPECT_EQ(sheetControl, windowControl);
    // The program counter cell is always shown.
    EXPECT_NE(table[0].mask & static_cast<uint32_t>(chip.RegisterMask), 0u);
}

// Every chip New Project offers: the control registers its device sheet lists (Chip Registers, the
// Velk family only), those its standard register window shows (its system register table's rows in
// its register mask, a two-byte row for its pair of bytes) and those its simulator keeps, against
// what the chip has. Its other windows' tables name an address as the standard window does.
TEST_F(ShippedDatabase, EveryChipsSheetWindowAndSimulatorListItsControlRegisters) {
    using Rows = velkregs::Registers;
    struct Case {
        const char* chip;
        const velkregs::ChipRegisters* facts;  // none: a chip without such registers
        uint8_t simulated;                     // the simulator's chip type; 0 without one
        bool sheet;                            // the sheet has a Chip Registers page
    };
    const std::map<std::string, Case> cases{
        {"Velk", {"Velk", &velkregs::kVelk, velk::kChipVelk, true}},
        {"VelkPlus", {"VelkPlus", &velkregs::kVelkPlus, velk::kChipVelkPlus, false}},
        {"DalenA", {"DalenA", nullptr, 0, false}},
        {"OrvoBTL", {"OrvoBTL", nullptr, 0, false}},
        {"OrvoD", {"OrvoD", nullptr, 0, false}},
        {"OrvoNB", {"OrvoNB", nullptr, 0, false}},
        {"OrvoNA", {"OrvoNA", nullptr, 0, false}},
    };
    // The registers the simulator reaches by name, on both chips.
    const std::vector<uint32_t> simulatorNamed{velk::kRegIr2,   velk::kRegIm2, velk::kRegIr1,    velk::kRegIm1,
                                               velk::kRegFlags, velk::kRegRp,  velk::kRegSpHigh, velk::kRegSpLow};
    std::string column;
    ASSERT_TRUE(db_.OpenAllChips(column));
    RecordingCombo all;
    ASSERT_TRUE(db_.FillComboFromRecordset(all, column, false));
    std::set<std::string> walked;
    for (const std::string& chipId : all.items) {
        std::string family;
        ASSERT_TRUE(db_.GetFamilyOfTarget(chipId, family));
        if (family == "Xtensa") continue;  // the outside debugger's chips: no register windows of ours
        SCOPED_TRACE(chipId);
        ASSERT_TRUE(cases.count(chipId)) << "a chip the table does not know";
        const Case& c = cases.at(chipId);
        walked.insert(chipId);
        nwb::ChipDisplay display;
        ASSERT_TRUE(nwb::LoadChipDisplay(db_, chipId, display));
        nwb::CHIPINFO chip;
        ASSERT_TRUE(db_.GetChipInfo(chip, chipId, family));
        nwb::RegisterTable table;
        ASSERT_TRUE(db_.GetRegisterTable(chip.SystemRegisterTable, table));
        const uint32_t mask = static_cast<uint32_t>(chip.RegisterMask);

        // The sheet: "IDENTIFIER" at "AA", in the order of the mask's bits.
        Rows sheet;
        for (const nwb::VelkRegisterRow& row :
             nwb::VelkRegisterRowsOf(display.info.familyName, display.info.registerMask, display.systemRegisters)) {
            std::string name = row.identifier;
            for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            EXPECT_FALSE(row.description.empty()) << name;
            EXPECT_TRUE(sheet.emplace(name, std::stoul(row.address, nullptr, 16)).second) << name << " listed twice";
        }
        EXPECT_EQ(nwb::ShowsVelkPages(display.info.familyName), c.sheet);
        // The standard window: its shown rows at F0h and up, a pair as its two bytes.
        Rows window;
        for (size_t i = 0; i < table.size(); ++i) {
            const nwb::REGISTERDESC& r = table[i];
            if (r.name == nwb::REGISTERDESC::kNoRegister || !(r.mask & mask) || r.address < 0xF0) continue;
            const bool pair = r.size == 2 && i + 1 < table.size() && (table[i + 1].mask & mask);
            EXPECT_TRUE(window.emplace(pair ? r.name + "l" : r.name, r.address).second) << r.name;
            if (!pair) continue;
            const nwb::REGISTERDESC& high = table[++i];
            EXPECT_TRUE(window.emplace(high.name, high.address).second) << high.name;
        }
        const Rows none;
        const Rows& facts = c.facts ? c.facts->control : none;
        EXPECT_EQ(window, facts) << "the standard window";
        EXPECT_EQ(sheet, c.sheet ? facts : none) << "the sheet";
        if (!c.facts) continue;
        // The other windows of the chip say a control register's name as the standard window does.
        for (const Rows* other : {&c.facts->ports, &c.facts->timers})
            for (const auto& [name, address] : *other)
                for (const auto& [own, at] : facts) {
                    if (at == address) { EXPECT_EQ(name, own) << std::hex << address; }
                }
        // The simulator: every register listed lies in the chip's register file, and every one it
        // reaches by name is listed (the VelkPlus's FEh is no register of its one-byte pointer).
        const velk::ChipSettings& sim = velk::ChipRowOf(c.simulated).settings;
        std::set<uint32_t> listed;
        for (const auto& [name, address] : facts) {
            EXPECT_LE(address, sim.regTop) << name;
            listed.insert(address);
        }
        for (const uint32_t address : simulatorNamed)
            if (!(c.simulated == velk::kChipVelkPlus && address == velk::kRegSpHigh)) {
                EXPECT_TRUE(listed.count(address)) << std::hex << address << " is not listed";
            }
        // Past the program counter's pair, nothing is shown below F0h but the chip's own ports.
        for (size_t i = 2; i < table.size(); ++i) {
            const nwb::REGISTERDESC& r = table[i];
            if (r.name != nwb::REGISTERDESC::kNoRegister && (r.mask & mask) && r.address < 0xF0) {
                EXPECT_EQ(c.facts->ports.count(r.name), 1u) << r.name;
            }
        }
    }
    EXPECT_EQ(walked.size(), cases.size());
}

// The ports and timer/counter windows' rows: the chip's own registers, under the names its
// assembler gives them, each listed once and every one shown.
TEST_F(ShippedDatabase, TheVelkPortAndTimerTablesAreTheChipsRegisters) {
    using Rows = velkregs::Registers;
    const struct {
        const char* family;
        const velkregs::ChipRegisters& facts;
    } cases[] = {{"Velk", velkregs::kVelk}, {"VelkPlus", velkregs::kVelkPlus}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.facts.chip);
        nwb::CHIPINFO chip;
        ASSERT_TRUE(db_.GetChipInfo(chip, c.facts.chip, c.family));
        const auto shown = [&](const std::string& name, uint32_t mask) {
            nwb::RegisterTable table;
            EXPECT_TRUE(db_.GetRegisterTable(name, table)) << name;
            Rows rows;
            for (const nwb::REGISTERDESC& r : table) {
                if (r.name == nwb::REGISTERDESC::kNoRegister) continue;
                EXPECT_NE(r.mask & mask, 0u) << r.name << " is never shown";
                EXPECT_EQ(r.size, 1) << r.name;
                EXPECT_TRUE(rows.emplace(r.name, r.address).second) << r.name << " listed twice";
            }
            return rows;
        };
        EXPECT_EQ(shown(chip.PortsRegisterTable, chip.PortsRegisterMask), c.facts.ports);
        EXPECT_EQ(shown(chip.TCRegisterTable, chip.TCRegisterMask), c.facts.timers);
    }
}
